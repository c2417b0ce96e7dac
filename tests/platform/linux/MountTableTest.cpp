/*
 * Tests two things: parsing mountinfo text into a sorted list of mount points, and finding the
 * longest mount point that holds a given path. The tables are built from literal text, so those
 * expectations do not depend on the mounts of the machine. Only the SystemDrives check goes
 * without such a text, and it asks for nothing beyond the root.
 */
#include "platform/linux/MountTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Utf.h"

namespace {

TEST(MountTable, TakesTheFifthFieldOfEachLineAndDecodesOctalEscapes) {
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
  // The result is sorted and free of duplicates: /media/usb/ loses its slash and merges with
  // /media/usb. The short line, the empty line and the relative mount point are dropped. \08 and
  // the final backslash stay as text, since neither starts three octal digits.
  EXPECT_EQ(table.Points(),
            (std::vector<std::u16string>{u"/", u"/last/no/newline", u"/media/My Disk",
                                         u"/media/not\\08escape\\", u"/media/tab\tnew\nback\\slash",
                                         u"/media/usb", u"/proc"}));
}

TEST(MountTable, RootIsAlwaysThere) {
  EXPECT_EQ(MountTable().Points(), std::vector<std::u16string>{u"/"});
  EXPECT_EQ(MountTable::FromMountInfo("").Points(), std::vector<std::u16string>{u"/"});
  EXPECT_TRUE(SystemDrives().IsDriveRoot(u"/"));
}

TEST(MountTable, FindsTheLongestMountPointHoldingAPath) {
  const MountTable table = MountTable::FromMountInfo(
      "1 0 0:1 / / rw - x x rw\n"
      "2 1 0:2 / /media/usb rw - x x rw\n"
      "3 2 0:3 / /media/usb/inner rw - x x rw\n");
  // A mount point matches only at a component boundary, so /media/usbx/a falls back to /. Relative
  // and empty paths belong to no mount, not even the root.
  const struct {
    const char16_t* path;
    const char16_t* mount;
    bool isMountPoint;
  } rows[] = {
      {u"/", u"/", true},
      {u"/home/u", u"/", false},
      {u"/media", u"/", false},
      {u"/media/usb", u"/media/usb", true},
      {u"/media/usb/a/b", u"/media/usb", false},
      {u"/media/usbx/a", u"/", false},
      {u"/media/usb/inner", u"/media/usb/inner", true},
      {u"/media/usb/inner/x", u"/media/usb/inner", false},
      {u"/media/usb/innerx", u"/media/usb", false},
      {u"relative/path", u"", false},
      {u"", u"", false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(table.RootOf(row.path), row.mount) << EncodeBytes(row.path);
    EXPECT_EQ(table.IsDriveRoot(row.path), row.isMountPoint) << EncodeBytes(row.path);
  }
}

}  // namespace
