#pragma once
// A private folder tree for one test in a fresh temporary folder, removed with everything in
// it at the end.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fixtures/Fixtures.h"
#include "platform/Utf.h"

class TempTree {
 public:
  TempTree() {
    if (dir_.path().empty()) return;
    // Readable by all, so that a test may look at it as an unprivileged user too.
    ::chmod(dir_.path().c_str(), 0755);
    std::error_code error;
    root_ = std::filesystem::canonical(dir_.path(), error).string();
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  bool Ok() const { return !root_.empty(); }
  /// The canonical path of the tree's root, as bytes.
  const std::string& Root() const { return root_; }
  /// root + "/" + relative, as bytes.
  std::string Path(std::string_view relative) const { return root_ + "/" + std::string(relative); }
  /// The same as program text.
  std::u16string Text(std::string_view relative) const { return DecodeBytes(Path(relative)); }

  bool Folder(std::string_view relative) const {
    std::error_code error;
    std::filesystem::create_directories(Path(relative), error);
    return !error;
  }
  /// Writes a file (and its folders) holding content.
  bool File(std::string_view relative, std::string_view content = {}) const {
    const std::string path = Path(relative);
    const auto slash = path.rfind('/');
    std::error_code error;
    std::filesystem::create_directories(path.substr(0, slash), error);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool ok =
        ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    ::close(fd);
    return ok;
  }
  /// Writes a file and its folders at a relative path of any length, folder by folder, so that
  /// the path may be longer than the system takes in one call.
  bool DeepFile(std::string_view relative, std::string_view content = {}) const {
    int folder = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::string_view rest = relative;
    for (size_t slash; folder >= 0 && (slash = rest.find('/')) != std::string_view::npos;) {
      const std::string name(rest.substr(0, slash));
      rest.remove_prefix(slash + 1);
      ::mkdirat(folder, name.c_str(), 0755);
      const int next = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ::close(folder);
      folder = next;
    }
    if (folder < 0) return false;
    const int fd =
        ::openat(folder, std::string(rest).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ::close(folder);
    if (fd < 0) return false;
    const bool ok =
        ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    ::close(fd);
    return ok;
  }
  /// A symbolic link at relative whose text is target.
  bool Link(std::string_view relative, std::string_view target) const {
    return ::symlink(std::string(target).c_str(), Path(relative).c_str()) == 0;
  }

 private:
  fixtures::TempDir dir_;
  std::string root_;
};

/// A relative path of `levels` folders whose names are 200 bytes long, ending in "/": ten of
/// them make a path longer than the system's limit of 4096 bytes.
inline std::string LongFolders(int levels) {
  std::string path;
  for (int i = 0; i < levels; ++i) {
    std::string name = std::to_string(i) + "-";
    name.resize(200, 'd');
    path += name + "/";
  }
  return path;
}

/// Reads a whole file given as program text; false when it cannot be opened.
inline bool ReadWhole(std::u16string_view path, std::string& content) {
  const int fd = ::open(EncodeBytes(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  content.clear();
  char buffer[4096];
  ssize_t got;
  while ((got = ::read(fd, buffer, sizeof buffer)) > 0) {
    content.append(buffer, static_cast<size_t>(got));
  }
  ::close(fd);
  return got == 0;
}

/// Sets or clears an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = ::getenv(name)) {
      had_ = true;
      old_ = old;
    }
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (had_) {
      ::setenv(name_, old_.c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

/// Runs in another current folder for one scope.
class ScopedCurrentFolder {
 public:
  explicit ScopedCurrentFolder(const std::string& folder) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~ScopedCurrentFolder() {
    std::error_code ignored;
    std::filesystem::current_path(old_, ignored);
  }
  ScopedCurrentFolder(const ScopedCurrentFolder&) = delete;
  ScopedCurrentFolder& operator=(const ScopedCurrentFolder&) = delete;

 private:
  std::filesystem::path old_;
};

/// Names of the items of a folder in the order the platform lists them.
inline std::vector<std::string> ListingOrder(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& item : std::filesystem::directory_iterator(folder)) {
    names.push_back(item.path().filename().string());
  }
  return names;
}
