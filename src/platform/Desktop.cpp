/*
 * Finds the user's data folder and the program's own path, makes folders, and replaces files
 * whole. WriteFileAtomically splits a path and opens its folder; WriteFileAtomicallyAt then works
 * relative to that descriptor, so the temporary file and the final name share one folder even if
 * its path changes meanwhile. A missing folder is not created on the way, so MakeFolders has to
 * come first.
 */
#include "platform/Desktop.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace {

// One write may take only part of the content, so the rest is sent again. After false the file may
// hold a part.
bool WriteAll(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    content.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Closes the descriptor it owns, if it is not negative; a copy would close the same number twice.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::string DataHome(const char* xdgDataHome, const char* home) {
  // A relative XDG_DATA_HOME is invalid by the base-directory rules and is ignored.
  if (xdgDataHome && xdgDataHome[0] == '/') return xdgDataHome;
  if (home && home[0] == '/') return std::string(home) + "/.local/share";
  return {};
}

std::string DataHomeFromEnvironment() {
  return DataHome(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

bool OwnProgramPath(std::string& path) {
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return false;
    // readlink cuts a long path without an error, so a result that fills the buffer may be
    // incomplete and is read again with twice the room: 256, 512 and so on.
    if (static_cast<size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<size_t>(n));
      path = std::move(buffer);
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

bool MakeFolders(const std::string& folder) {
  if (folder.empty()) return false;
  struct stat st;
  if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  const size_t slash = folder.find_last_of('/');
  // Climbs until a folder exists: with only /a present, /a/b/c first makes /a/b. A slash at
  // position 0 ends the climb.
  if (slash != std::string::npos && slash > 0 && !MakeFolders(folder.substr(0, slash))) {
    return false;
  }
  // Someone else may have made the entry since the first stat; the last one checks that it is a
  // folder.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool WriteFileAtomicallyAt(int folder, const std::string& name, std::string_view content,
                           unsigned mode) {
  static std::atomic<unsigned> counter{0};
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    // Leading dot: never a name the store or a file manager takes for a real entry.
    temp = ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    fd = ::openat(folder, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  // The content must be on disk before the rename, or a crash could leave the new name on an
  // incomplete file. Unlike a mode given to openat, fchmod is not narrowed by the umask.
  bool ok = WriteAll(fd, content) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  // close comes first in the expression so that it runs after a failure too.
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::renameat(folder, temp.c_str(), folder, name.c_str()) == 0;
  if (!ok) {
    ::unlinkat(folder, temp.c_str(), 0);
    return false;
  }
  // The rename itself must reach the disk, or a crash could bring back the old file.
  ::fsync(folder);
  return true;
}

bool WriteFileAtomically(const std::string& path, std::string_view content, unsigned mode) {
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty()) return false;
  Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return false;
  return WriteFileAtomicallyAt(dir.get(), name, content, mode);
}
