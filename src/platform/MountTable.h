#pragma once
// The mount points of the process: Linux's stand-in for drives. Paths are the file system's bytes.
#include <string>
#include <string_view>
#include <vector>

class MountTable {
 public:
  /// A table that holds only the root "/".
  MountTable();

  /// Builds a table from text in the form of /proc/self/mountinfo: the fifth field of each line
  /// is a mount point, with the kernel's octal escapes (\040 space, \011 tab, \012 line feed,
  /// \134 backslash) decoded. Lines without an absolute fifth field are skipped. The root is
  /// always in the table.
  static MountTable FromMountInfo(std::string_view text);

  /// The process's table, read from /proc/self/mountinfo on first use and kept; only the root
  /// when that cannot be read.
  static const MountTable& System();

  /// True when path (clean and absolute) is the root or a mount point.
  bool IsMountPoint(std::string_view path) const;

  /// The longest mount point that contains path (clean and absolute): path itself or one of its
  /// parent folders. Empty when path is not absolute.
  std::string_view Containing(std::string_view path) const;

  /// Every mount point, sorted, each once.
  const std::vector<std::string>& Points() const { return points_; }

 private:
  std::vector<std::string> points_;
};
