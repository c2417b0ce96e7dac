/*
 * Asks the kernel for the running executable's path, leaving the caller's string untouched on
 * failure.
 */
#include "platform/ProgramPath.h"

#include <unistd.h>

#include <string>

#include "platform/Utf.h"

bool OwnProgramPath(std::u16string& path) {
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return false;
    // readlink cuts silently, so a completely filled buffer may hold a shortened path and is
    // retried at twice the size.
    if (static_cast<size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<size_t>(n));
      path = DecodeBytes(buffer);
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}
