#pragma once
// The mount points of the process: Linux's stand-in for drives.
#include <string>
#include <string_view>
#include <vector>

#include "platform/Drives.h"

class MountTable : public DriveTable {
 public:
  /// A table that holds only the root "/".
  MountTable();

  /// Builds a table from text in the form of /proc/self/mountinfo: the fifth field of each line
  /// is a mount point, with the kernel's octal escapes (\040 space, \011 tab, \012 line feed,
  /// \134 backslash) decoded. Lines without an absolute fifth field are skipped. The root is
  /// always in the table.
  static MountTable FromMountInfo(std::string_view text);

  /// True when path (clean and absolute) is the root or a mount point.
  bool IsDriveRoot(std::u16string_view path) const override;

  /// The longest mount point that contains path (clean and absolute): path itself or one of its
  /// parent folders. Empty when path is not absolute.
  std::u16string_view RootOf(std::u16string_view path) const override;

  /// Every mount point, sorted, each once.
  const std::vector<std::u16string>& Points() const { return points_; }

 private:
  std::vector<std::u16string> points_;
};
