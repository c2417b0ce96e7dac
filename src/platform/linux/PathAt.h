#pragma once
// Paths of any length. The kernel takes at most PATH_MAX bytes in one call, but a folder tree
// can be deeper: such a path is opened folder by folder, and the last part is named relative
// to the folder that holds it.
#include <string>

class PathAt {
 public:
  /// Resolves `path` (the file system's bytes) into a folder descriptor and a name short enough
  /// for one call. A short path is used as it is, relative to the current folder.
  explicit PathAt(const std::string& path);
  ~PathAt();
  PathAt(const PathAt&) = delete;
  PathAt& operator=(const PathAt&) = delete;

  /// False when a folder on the way could not be opened, or the path holds a NUL or a name
  /// longer than the system takes; `Error()` then tells why.
  bool Ok() const { return error_ == 0; }
  int Error() const { return error_; }
  /// The folder `Name()` is relative to: AT_FDCWD for a short path.
  int Folder() const { return folder_; }
  const char* Name() const { return name_.c_str(); }

 private:
  int folder_;
  std::string name_;
  int error_ = 0;
};
