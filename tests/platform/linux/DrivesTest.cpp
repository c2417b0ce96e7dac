/*
 * Checks the table of mounted file systems that is built from text in the format of
 * /proc/self/mountinfo. Most tests parse fixed text with FromMountInfo and then query the table by
 * mount points, by path or by device number. The others ask SystemDrives about the running system,
 * where just the root, /proc and /sys can be relied on.
 */
#include "platform/linux/Drives.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <string>
#include <vector>

#include "platform/Utf.h"

namespace {

TEST(MountTable, TakesTheFifthFieldOfEachLineAndDecodesOctalEscapes) {
  // Blanks, tabs, newlines and backslashes arrive as three octal digits, so \040 is a blank and
  // \134 a backslash. \08 is not octal and stays as it is, like the backslash at the end of a
  // field. Lines that are too short or have a relative mount point are dropped.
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
  // The points come out sorted and without duplicates: /media/usb/ and /media/usb are one entry
  // once the final slash is gone.
  EXPECT_EQ(table.Points(),
            (std::vector<std::u16string>{u"/", u"/last/no/newline", u"/media/My Disk",
                                         u"/media/not\\08escape\\", u"/media/tab\tnew\nback\\slash",
                                         u"/media/usb", u"/proc"}));
}

TEST(MountTable, RootIsAlwaysThere) {
  // A table built from nothing still has the root, so an absolute path always finds a mount point.
  EXPECT_EQ(MountTable().Points(), std::vector<std::u16string>{u"/"});
  EXPECT_EQ(MountTable::FromMountInfo("").Points(), std::vector<std::u16string>{u"/"});
  EXPECT_TRUE(SystemDrives().IsDriveRoot(u"/"));
}

TEST(MountTable, FindsTheLongestMountPointHoldingAPath) {
  const MountTable table = MountTable::FromMountInfo(
      "1 0 0:1 / / rw - x x rw\n"
      "2 1 0:2 / /media/usb rw - x x rw\n"
      "3 2 0:3 / /media/usb/inner rw - x x rw\n");
  // A mount point holds a path only up to a whole component: /media/usbx/a merely starts like
  // /media/usb and belongs to the root. Relative and empty paths belong to no mount point and give
  // an empty result.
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

TEST(MountTable, KnowsTheKernelsOwnFileSystemsByTheirDevice) {
  // The number of optional fields before the lone dash varies, so the type has to be found from
  // the dash and not by a fixed position. The sshfs line has " - proc" in its mount point, but
  // with the blanks still escaped, so it must not be taken for the separator.
  const MountTable table = MountTable::FromMountInfo(
      "21 27 0:20 / /proc rw,relatime - proc proc rw\n"
      "22 27 0:21 / /sys rw,relatime shared:7 master:2 - sysfs sysfs rw\n"
      "23 27 0:6 / /dev rw - devtmpfs devtmpfs rw,size=1k\n"
      "26 23 0:24 / /dev/pts rw - devpts devpts rw\n"
      "41 31 0:38 / /sys/fs/cgroup/unified rw - cgroup2 cgroup2 rw\n"
      "42 21 0:39 / /proc/sys/fs/binfmt_misc rw - binfmt_misc binfmt_misc rw\n"
      "43 21 0:40 / /proc/sys/fs/binfmt_misc rw - autofs systemd-1 rw\n"
      "25 23 0:23 / /dev/shm rw - tmpfs tmpfs rw\n"
      "27 1 254:0 / / rw - ext4 /dev/vda rw\n"
      "50 27 0:50 / /mnt/a\\040-\\040proc rw - fuse.sshfs host:/ rw\n"
      "51 27 0:51 / /net/share rw - autofs auto.net rw\n"
      "52 27 0:52 / /srv/nfs rw - nfs4 host:/x rw\n"
      "53 27 259:3 / /boot/efi rw - vfat /dev/nvme0n1p1 rw\n"
      "54 27 0:54 / /weird rw - proc\n"          // a type, but nothing after it
      "55 27 x:y / /broken rw - proc proc rw\n"  // no device to match
      "56 27 0:56 / /no/separator rw proc proc rw\n");
  const struct {
    unsigned major, minor;
    bool kernel;
  } rows[] = {
      {0, 20, true},  {0, 21, true},  {0, 6, true},    {0, 24, true},   {0, 38, true},
      {0, 39, true},  {0, 40, false}, {0, 23, false},  {254, 0, false}, {0, 50, false},
      {0, 51, false}, {0, 52, false}, {259, 3, false}, {0, 54, true},   {0, 56, false},
      {0, 99, false},  // a device the table does not know
  };
  for (const auto& row : rows) {
    EXPECT_EQ(table.IsKernelFileSystem(makedev(row.major, row.minor)), row.kernel)
        << row.major << ":" << row.minor;
  }
}

TEST(MountTable, TheProcessTableKnowsProcAndSysWhereTheyAreMounted) {
  for (const char* path : {"/proc", "/proc/self/fd", "/sys", "/sys/kernel"}) {
    struct stat st;
    // A path that this system does not have is passed over, as /sys may be absent in a sandbox.
    if (::stat(path, &st) != 0) continue;
    // The device number is that of the file system holding the path, so folders below the mount
    // point are recognised as well.
    EXPECT_TRUE(SystemDrives().IsKernelFileSystem(st.st_dev)) << path;
  }
  struct stat root;
  ASSERT_EQ(::stat("/", &root), 0);
  EXPECT_FALSE(SystemDrives().IsKernelFileSystem(root.st_dev));
}

}  // namespace
