#pragma once
// The drives of the system as the path classification sees them. On Linux, which has no
// drive letters, a drive is the root or a mount point.
#include <cstdint>
#include <string_view>

class DriveTable {
 public:
  virtual ~DriveTable() = default;
  /// True when `absolute` (clean and absolute) is the root of a drive.
  virtual bool IsDriveRoot(std::u16string_view absolute) const = 0;
  /// The root of the drive that holds `absolute` (clean and absolute): the path itself or one
  /// of the folders above it, the longest such root. Empty when none holds it.
  virtual std::u16string_view RootOf(std::u16string_view absolute) const = 0;
  /// True when the file system with this device number (FolderId::device) is one the kernel
  /// makes of its own state (Linux: proc, sysfs, devtmpfs, cgroup and the like). They hold no
  /// user files and are never searched. A system without such file systems has none.
  virtual bool IsKernelFileSystem(uint64_t device) const = 0;
};

/// This system's drives, read on first use and kept.
const DriveTable& SystemDrives();
