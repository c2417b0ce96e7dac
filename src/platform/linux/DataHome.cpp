#include "platform/linux/DataHome.h"

#include <cstdlib>

std::string DataHome(const char* xdgDataHome, const char* home) {
  // A relative XDG_DATA_HOME is invalid by the base-directory rules and is ignored.
  if (xdgDataHome && xdgDataHome[0] == '/') return xdgDataHome;
  if (home && home[0] == '/') return std::string(home) + "/.local/share";
  return {};
}

std::string DataHomeFromEnvironment() {
  return DataHome(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}
