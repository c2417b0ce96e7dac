#include "platform/FileStream.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/Paths.h"
#include "platform/Utf.h"
#include "platform/linux/ErrorText.h"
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

// Read from start to end: the system reads further ahead.
void ReadFromStartToEnd(int fd) { ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL); }

// Why what stands under a name is not opened as a file.
std::u16string NotARegularFile(mode_t mode) {
  return S_ISDIR(mode) ? ErrorText(EISDIR) : u"not a regular file";
}

}  // namespace

OpenedToRead OpenFileToRead(std::u16string_view path) {
  OpenedToRead result;
  const std::string bytes = EncodeBytes(path);
  if (bytes.empty()) return result;
  // Paths longer than the system takes in one call are opened relative to their folder.
  const PathAt at(bytes);
  int fd = -1;
  int error = at.Error();
  struct stat st;
  if (at.Ok()) {
    // Only a regular file is opened: opening a device or a FIFO can do things of its own (a
    // tape rewinds, a waiting writer is let go).
    if (::fstatat(at.Folder(), at.Name(), &st, 0) == 0 && !S_ISREG(st.st_mode)) {
      result.outcome = OpenOutcome::NotAFile;
      return result;
    }
    // Non-blocking all the same, for what takes the name meanwhile.
    fd = ::openat(at.Folder(), at.Name(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) error = errno;
  }
  if (fd < 0) {
    // Only a file that is there and regular was refused; a folder of mode 000 is no file.
    if (!at.Ok() || ::fstatat(at.Folder(), at.Name(), &st, 0) != 0) {
      const int lookup = at.Ok() ? errno : error;
      if (lookup == ENOENT || lookup == ENOTDIR || lookup == ELOOP) return result;
    } else if (!S_ISREG(st.st_mode)) {
      result.outcome = OpenOutcome::NotAFile;
      return result;
    }
    result.outcome = OpenOutcome::Refused;
    result.reason = ErrorText(error);
    return result;
  }
  const bool examined = ::fstat(fd, &st) == 0;
  if (examined && !S_ISREG(st.st_mode)) {
    ::close(fd);
    result.outcome = OpenOutcome::NotAFile;
    return result;
  }
  std::FILE* file = nullptr;
  errno = 0;
  if (examined) {
    const int status = ::fcntl(fd, F_GETFL);
    if (status != -1 && ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == 0) file = ::fdopen(fd, "rb");
    if (file != nullptr) ReadFromStartToEnd(fd);
  }
  if (file == nullptr) {
    error = errno != 0 ? errno : EIO;
    ::close(fd);
    result.outcome = OpenOutcome::Refused;
    result.reason = ErrorText(error);
    return result;
  }
  result.file = file;
  result.outcome = OpenOutcome::Opened;
  return result;
}

size_t ReadStreamAt(std::FILE* file, int64_t offset, void* data, size_t count,
                    std::u16string& failure) {
  const int fd = ::fileno(file);
  size_t done = 0;
  // A read that a signal cut short (on network and user-space file systems) is made again.
  while (done < count) {
    const ssize_t n = ::pread(fd, static_cast<char*>(data) + done, count - done,
                              static_cast<off_t>(offset + static_cast<int64_t>(done)));
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      failure = ErrorText(errno);
      break;
    }
  }
  return done;
}

double StreamCachedShare(std::FILE* file) {
  const int fd = ::fileno(file);
  struct stat st;
  const long page = ::sysconf(_SC_PAGESIZE);
  if (::fstat(fd, &st) != 0 || st.st_size <= 0 || page <= 0) return 0;
  const auto span = static_cast<size_t>(st.st_size);
  void* map = ::mmap(nullptr, span, PROT_READ, MAP_SHARED, fd, 0);
  if (map == MAP_FAILED) return 0;
  std::vector<unsigned char> resident((span + static_cast<size_t>(page) - 1) / page);
  const bool known = ::mincore(map, span, resident.data()) == 0;
  ::munmap(map, span);
  if (!known) return 0;
  const auto cached = std::count_if(resident.begin(), resident.end(),
                                    [](unsigned char state) { return (state & 1) != 0; });
  return static_cast<double>(cached) / static_cast<double>(resident.size());
}

void ReleaseCached(std::FILE* file, int64_t offset, int64_t length) {
  ::posix_fadvise(::fileno(file), offset, length, POSIX_FADV_DONTNEED);
}

uint64_t StreamVolume(std::FILE* file) {
  struct stat st;
  return ::fstat(::fileno(file), &st) == 0 ? static_cast<uint64_t>(st.st_dev) + 1 : 0;
}

std::FILE* OpenRegularFile(std::u16string_view path, FileAccess access, std::u16string* failure) {
  const auto fail = [failure](std::u16string why) -> std::FILE* {
    if (failure) *failure = std::move(why);
    return nullptr;
  };
  // Paths longer than the system takes in one call are opened relative to their folder.
  const PathAt at(EncodeBytes(path));
  if (!at.Ok()) return fail(ErrorText(at.Error()));
  const bool write = access != FileAccess::Read;
  // Non-blocking first, so that a FIFO or device that carries the name can never stall the
  // caller; only a regular file is kept, and then it blocks as files do.
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  if (write) {
    flags |= O_WRONLY | O_CREAT | O_NOFOLLOW | (access == FileAccess::CreateNew ? O_EXCL : 0);
  } else {
    flags |= O_RDONLY;
  }
  // What is there already is opened only when it is a regular file (see OpenFileToRead).
  struct stat st;
  const int lookup = write ? AT_SYMLINK_NOFOLLOW : 0;
  if (::fstatat(at.Folder(), at.Name(), &st, lookup) == 0 && !S_ISREG(st.st_mode)) {
    return fail(NotARegularFile(st.st_mode));
  }
  const int fd = ::openat(at.Folder(), at.Name(), flags, 0666);
  if (fd < 0) return fail(ErrorText(errno));
  const int status = ::fcntl(fd, F_GETFL);
  errno = 0;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (write && ::ftruncate(fd, 0) != 0) ||
      status == -1 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
    std::u16string why = errno != 0 ? ErrorText(errno) : NotARegularFile(st.st_mode);
    ::close(fd);
    return fail(std::move(why));
  }
  if (write) {
    CommitFolderOf(path);
  } else {
    ReadFromStartToEnd(fd);
  }
  std::FILE* file = ::fdopen(fd, write ? "wb" : "rb");
  if (file == nullptr) {
    std::u16string why = ErrorText(errno);
    ::close(fd);
    return fail(std::move(why));
  }
  return file;
}

std::FILE* CreateFileStream(std::u16string_view path) {
  return std::fopen(EncodeBytes(path).c_str(), "wbe");
}

bool CommitToDisk(std::FILE* file) {
  if (std::fflush(file) != 0) return false;
  return ::fdatasync(::fileno(file)) == 0;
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
