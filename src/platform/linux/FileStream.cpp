#include "platform/FileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/Paths.h"
#include "platform/Utf.h"
#include "platform/linux/PathAt.h"

// Offsets of files beyond 4 GiB must survive ftello/fseeko.
static_assert(sizeof(off_t) == 8, "streams need a 64-bit off_t");

namespace {

// The folder's own entry for a new name must reach the disk too, not only the file's data.
void CommitFolderOf(std::u16string_view path) {
  const std::u16string_view parent = ParentFolder(path);
  const PathAt folder(parent.empty() ? std::string(".") : EncodeBytes(parent));
  const int dir = folder.Ok()
                      ? ::openat(folder.Folder(), folder.Name(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                      : -1;
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

}  // namespace

std::FILE* OpenRegularFile(std::u16string_view path, FileAccess access) {
  // Paths longer than the system takes in one call are opened relative to their folder.
  const PathAt at(EncodeBytes(path));
  if (!at.Ok()) return nullptr;
  const bool write = access != FileAccess::Read;
  // Non-blocking first, so that a FIFO or device that carries the name can never stall the
  // caller; only a regular file is kept, and then it blocks as files do.
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  if (write) {
    flags |= O_WRONLY | O_CREAT | O_NOFOLLOW | (access == FileAccess::CreateNew ? O_EXCL : 0);
  } else {
    flags |= O_RDONLY;
  }
  const int fd = ::openat(at.Folder(), at.Name(), flags, 0666);
  if (fd < 0) return nullptr;
  struct stat st;
  const int status = ::fcntl(fd, F_GETFL);
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (write && ::ftruncate(fd, 0) != 0) ||
      status == -1 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return nullptr;
  }
  if (write) CommitFolderOf(path);
  std::FILE* file = ::fdopen(fd, write ? "wb" : "rb");
  if (file == nullptr) ::close(fd);
  return file;
}

std::FILE* CreateFileStream(std::u16string_view path) {
  return std::fopen(EncodeBytes(path).c_str(), "wbe");
}

bool CommitToDisk(std::FILE* file) {
  if (std::fflush(file) != 0) return false;
  return ::fdatasync(::fileno(file)) == 0;
}

int64_t StreamPosition(std::FILE* file) { return ::ftello(file); }

int SeekStream(std::FILE* file, int64_t offset, int whence) {
  return ::fseeko(file, offset, whence);
}

int64_t StreamFileSize(std::FILE* file) {
  struct stat st;
  if (::fstat(::fileno(file), &st) != 0) return 0;
  return st.st_size;
}

bool RemoveFile(std::u16string_view path) {
  const PathAt at(EncodeBytes(path));
  return at.Ok() && ::unlinkat(at.Folder(), at.Name(), 0) == 0;
}
