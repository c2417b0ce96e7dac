/*
 * Creates folders and replaces files through a temporary file and a rename. WriteFileAtomically
 * splits the path and opens the parent folder, then WriteFileAtomicallyAt does every step relative
 * to that descriptor, so the temporary file and the target stay in the same folder even if its
 * path changes meanwhile.
 */
#include "platform/linux/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/Paths.h"
#include "platform/Utf.h"

namespace {

// write may take only part of the content, so the rest is offered again; an interrupted call is
// simply repeated.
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

// Owns the descriptor and closes it on every return path; a negative one is left alone.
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

bool MakeFolders(std::u16string_view folder) {
  if (folder.empty()) return false;
  const std::string bytes = EncodeBytes(folder);
  struct stat st;
  if (::stat(bytes.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  const std::u16string_view parent = ParentFolder(folder);
  // The size check makes each recursion work on a shorter path, so it must end.
  if (!parent.empty() && parent.size() < folder.size() && !MakeFolders(parent)) return false;
  // Another process may create the folder in between; EEXIST is accepted and the last stat decides
  // whether it is a folder.
  if (::mkdir(bytes.c_str(), 0700) != 0 && errno != EEXIST) return false;
  return ::stat(bytes.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool WriteFileAtomicallyAt(int folder, const std::string& name, std::string_view content,
                           unsigned mode) {
  // The counter separates threads and the process id separates processes; O_EXCL catches leftover
  // names, and the next attempt takes a new number.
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
  // Content and mode must be on disk before the rename, or a crash could leave the final name on
  // an incomplete file. fchmod also sets the mode regardless of the umask.
  bool ok = WriteAll(fd, content) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  // close comes first in the expression so that it runs even after a failure.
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

bool WriteFileAtomically(std::u16string_view path, std::string_view content, unsigned mode) {
  const std::u16string_view parent = ParentFolder(path);
  const std::string folder = parent.empty() ? "." : EncodeBytes(parent);
  const std::string name = EncodeBytes(ItemName(path));
  if (name.empty()) return false;
  Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return false;
  return WriteFileAtomicallyAt(dir.get(), name, content, mode);
}
