#pragma once
// The mount points of the process: Linux's stand-in for drives.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Drives.h"

/// True for the types of file systems the kernel makes of its own state: proc, sysfs,
/// devtmpfs, devpts, cgroup, cgroup2, securityfs, debugfs, tracefs, pstore, bpf, configfs,
/// fusectl, mqueue, hugetlbfs, efivarfs and binfmt_misc. tmpfs and automounts are not: people
/// keep files there.
bool KernelFileSystemType(std::string_view type);

class MountTable : public DriveTable {
 public:
  /// A table that holds only the root "/".
  MountTable();

  /// Builds a table from text in the form of /proc/self/mountinfo: the fifth field of each line
  /// is a mount point, with the kernel's octal escapes (\040 space, \011 tab, \012 line feed,
  /// \134 backslash) decoded; the third is the device ("major:minor"), and the field after the
  /// " - " separator the file system type. Lines without an absolute fifth field are skipped.
  /// The root is always in the table.
  static MountTable FromMountInfo(std::string_view text);

  /// True when path (clean and absolute) is the root or a mount point.
  bool IsDriveRoot(std::u16string_view path) const override;

  /// The longest mount point that contains path (clean and absolute): path itself or one of its
  /// parent folders. Empty when path is not absolute.
  std::u16string_view RootOf(std::u16string_view path) const override;

  /// True for the device of a mount whose type is one of the kernel's own file systems
  /// (KernelFileSystemType). A device the table does not know is not one.
  bool IsKernelFileSystem(uint64_t device) const override;

  /// Every mount point, sorted, each once.
  const std::vector<std::u16string>& Points() const { return points_; }

 private:
  std::vector<std::u16string> points_;
  std::vector<uint64_t> kernelDevices_;  // sorted, each once
};
