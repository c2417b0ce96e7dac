/*
 * Feeds hand-written mountinfo text to MountTable::FromMountInfo and compares the list from
 * Points() and the lookups Containing() and IsMountPoint() with expected values. The text is
 * fixed, so results do not depend on the machine's mounts. System() is asked for the root alone,
 * since nothing else is certain to be mounted.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/MountTable.h"

namespace {

TEST(MountTable, TakesTheFifthFieldOfEachLineAndDecodesOctalEscapes) {
  // Octal 040 is 32, a space, while \08 stays as written because 8 is no octal digit. The two
  // /media/usb lines become one entry, and the short, empty and relative lines give none.
  const MountTable table = MountTable::FromMountInfo(
      "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
      "28 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
      "40 28 8:1 / /media/My\\040Disk rw shared:1 - vfat /dev/sdb1 rw\n"
      "41 28 8:2 / /media/tab\\011new\\012back\\134slash rw - ext4 /dev/sdb2 rw\n"
      "42 28 8:3 /sub /media/not\\08escape\\ rw - ext4 /dev/sdb3 rw\n"
      "43 28 8:4 / /media/usb/ rw - ext4 /dev/sdb4 rw\n"
      "44 28 8:4 / /media/usb rw - ext4 /dev/sdb4 rw\n"
      "short line\n"
      "45 28 0:50 / relative rw - tmpfs x rw\n"
      "\n"
      "46 28 0:51 / /last/no/newline rw - tmpfs x rw");
  // Points() is sorted by byte, not by input order: "My Disk" precedes "not" because M is 0x4D and
  // n is 0x6E.
  EXPECT_EQ(table.Points(), (std::vector<std::string>{
                                "/", "/last/no/newline", "/media/My Disk", "/media/not\\08escape\\",
                                "/media/tab\tnew\nback\\slash", "/media/usb", "/proc"}));
}

TEST(MountTable, RootIsAlwaysThere) {
  EXPECT_EQ(MountTable().Points(), std::vector<std::string>{"/"});
  EXPECT_EQ(MountTable::FromMountInfo("").Points(), std::vector<std::string>{"/"});
  EXPECT_TRUE(MountTable::System().IsMountPoint("/"));
}

TEST(MountTable, FindsTheLongestMountPointHoldingAPath) {
  const MountTable table = MountTable::FromMountInfo(
      "1 0 0:1 / / rw - x x rw\n"
      "2 1 0:2 / /media/usb rw - x x rw\n"
      "3 2 0:3 / /media/usb/inner rw - x x rw\n");
  const struct {
    const char* path;
    const char* mount;
    bool isMountPoint;
  } rows[] = {
      {"/", "/", true},
      {"/home/u", "/", false},
      {"/media", "/", false},
      {"/media/usb", "/media/usb", true},
      {"/media/usb/a/b", "/media/usb", false},
      {"/media/usbx/a", "/", false},
      {"/media/usb/inner", "/media/usb/inner", true},
      {"/media/usb/inner/x", "/media/usb/inner", false},
      {"/media/usb/innerx", "/media/usb", false},
      {"relative/path", "", false},
      {"", "", false},
  };
  for (const auto& row : rows) {
    // A prefix counts only up to a whole component: /media/usbx/a begins with /media/usb but
    // belongs to "/". Relative and empty paths give an empty mount.
    EXPECT_EQ(table.Containing(row.path), row.mount) << row.path;
    EXPECT_EQ(table.IsMountPoint(row.path), row.isMountPoint) << row.path;
  }
}

}  // namespace
