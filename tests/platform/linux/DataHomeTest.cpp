/*
 * Checks that DataHome returns an absolute first argument as it is, otherwise the home folder plus
 * /.local/share, and an empty string when neither path is absolute.
 */
#include "platform/linux/DataHome.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DataHomeTest, FollowsTheBaseDirectoryRules) {
  struct Row {
    const char* xdg;
    const char* home;
    std::string expected;
  };
  // An empty or relative first value is treated like a null one.
  const Row rows[] = {
      {"/data", "/home/u", "/data"},
      {"relative/data", "/home/u", "/home/u/.local/share"},
      {"", "/home/u", "/home/u/.local/share"},
      {nullptr, "/home/u", "/home/u/.local/share"},
      {nullptr, nullptr, ""},
      {nullptr, "relative", ""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(DataHome(row.xdg, row.home), row.expected)
        << (row.xdg ? row.xdg : "(null)") << " " << (row.home ? row.home : "(null)");
  }
}

}  // namespace
