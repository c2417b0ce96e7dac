#include "platform/FileListing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/Utf.h"
#include "platform/linux/ErrorText.h"
#include "platform/linux/PathAt.h"

namespace {

// Seconds from 1601-01-01 to 1970-01-01, the two epochs of file times and Unix times.
constexpr int64_t kEpochGapSeconds = 11644473600;

uint64_t FileTimeOf(int64_t seconds, uint32_t nanoseconds) {
  if (seconds < -kEpochGapSeconds) return 0;
  return static_cast<uint64_t>(seconds + kEpochGapSeconds) * 10000000u + nanoseconds / 100u;
}

ItemKind KindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return ItemKind::File;
  if (S_ISDIR(mode)) return ItemKind::Folder;
  return ItemKind::Other;
}

// Why an item of this mode is no file to check; empty for a file or a folder.
std::u16string ProblemOfMode(mode_t mode) {
  if (S_ISREG(mode) || S_ISDIR(mode)) return {};
  if (S_ISFIFO(mode)) return u"named pipe, not a file";
  if (S_ISSOCK(mode)) return u"socket, not a file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return u"device, not a file";
  return u"not a regular file";
}

std::u16string ProblemOfType(unsigned char type) {
  switch (type) {
    case DT_FIFO: return ProblemOfMode(S_IFIFO);
    case DT_SOCK: return ProblemOfMode(S_IFSOCK);
    case DT_CHR: return ProblemOfMode(S_IFCHR);
    case DT_BLK: return ProblemOfMode(S_IFBLK);
    default: return u"not a regular file";
  }
}

// A lookup that failed: a link that leads nowhere says so, anything else gives the system's
// reason.
std::u16string ProblemOfLookup(int error, bool isLink) {
  return isLink && error == ENOENT ? u"dangling link" : ErrorText(error);
}

// The kind of what `name` in the folder names, links followed, and why it is no file.
void LookUp(int dirFd, const char* name, ListingRecord& record) {
  struct stat st;
  if (::fstatat(dirFd, name, &st, 0) != 0) {
    const int error = errno;
    record.kind = ItemKind::Missing;
    record.problem = ProblemOfLookup(error, record.isLink);
    record.gone = error == ENOENT || error == ENOTDIR;
    return;
  }
  record.kind = KindOfMode(st.st_mode);
  record.problem = ProblemOfMode(st.st_mode);
}

}  // namespace

struct SystemListing::Open {
  DIR* dir;
  int fd;  // the listing's own descriptor, for lookups relative to the folder
};

SystemListing::SystemListing(std::u16string_view path) {
  const PathAt at(EncodeBytes(path));
  if (!at.Ok()) {
    problem_ = ErrorText(at.Error());
    return;
  }
  const int fd = ::openat(at.Folder(), at.Name(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct stat st;
  if (fd < 0) {
    problem_ = ErrorText(errno);
    // Where the folder lies still decides whether it should have been searched at all.
    if (::fstatat(at.Folder(), at.Name(), &st, 0) == 0) {
      id_ = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    }
    return;
  }
  if (::fstat(fd, &st) != 0) {
    problem_ = ErrorText(errno);
    ::close(fd);
    return;
  }
  id_ = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  // Listed but not entered (read without search permission): no item in it can be looked up
  // or opened, although every name can be read.
  struct stat self;
  if (::fstatat(fd, ".", &self, 0) != 0) problem_ = ErrorText(errno);
  // fdopendir takes the descriptor over; it stays usable for lookups relative to the folder.
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    problem_ = ErrorText(errno);
    ::close(fd);
    return;
  }
  open_ = std::make_unique<Open>(Open{dir, fd});
}

SystemListing::~SystemListing() { Close(); }

void SystemListing::Close() {
  if (open_) ::closedir(open_->dir);
  open_.reset();
}

bool SystemListing::Next(ListingRecord& record) {
  if (!open_) return false;
  for (;;) {
    errno = 0;
    const dirent* item = ::readdir(open_->dir);
    if (item == nullptr) {
      // A read error ends the listing too, after the items read so far; it is the folder's
      // problem, so the folder is not taken as searched.
      if (errno != 0 && problem_.empty()) problem_ = ErrorText(errno);
      return false;
    }
    const char* name = item->d_name;
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
    record.name = DecodeBytes(name);
    record.created = 0;
    record.size = 0;
    record.device = 0;
    record.isLink = false;
    record.problem.clear();
    record.gone = false;
    switch (item->d_type) {
      case DT_REG: record.kind = ItemKind::File; break;
      case DT_DIR: record.kind = ItemKind::Folder; break;
      case DT_LNK:
        record.isLink = true;
        LookUp(open_->fd, name, record);
        break;
      case DT_UNKNOWN: {
        struct stat st;
        if (::fstatat(open_->fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
          const int error = errno;
          record.kind = ItemKind::Missing;
          record.problem = ErrorText(error);
          record.gone = error == ENOENT;
        } else if (S_ISLNK(st.st_mode)) {
          record.isLink = true;
          LookUp(open_->fd, name, record);
        } else {
          record.kind = KindOfMode(st.st_mode);
          record.problem = ProblemOfMode(st.st_mode);
        }
        break;
      }
      default:
        record.kind = ItemKind::Other;
        record.problem = ProblemOfType(item->d_type);
        break;
    }
    return true;
  }
}

bool SystemListing::Describe(ListingRecord& record) const {
  if (!open_) return false;
  const std::string name = EncodeBytes(record.name);
  struct statx sx;
  if (::statx(open_->fd, name.c_str(), 0, STATX_TYPE | STATX_SIZE | STATX_BTIME | STATX_MTIME,
              &sx) == 0) {
    record.problem = ProblemOfMode(sx.stx_mode);
    if (!S_ISREG(sx.stx_mode)) {
      if (record.problem.empty()) record.problem = u"not a regular file";
      return false;
    }
    const statx_timestamp& t = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_mtime;
    record.created = FileTimeOf(t.tv_sec, t.tv_nsec);
    record.size = static_cast<int64_t>(sx.stx_size);
    record.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    return true;
  }
  if (errno != ENOSYS) {
    record.problem = ProblemOfLookup(errno, record.isLink);
    return false;
  }
  // Kernels without statx: no birth time to be had.
  struct stat st;
  if (::fstatat(open_->fd, name.c_str(), &st, 0) != 0) {
    record.problem = ProblemOfLookup(errno, record.isLink);
    return false;
  }
  record.problem = ProblemOfMode(st.st_mode);
  if (!S_ISREG(st.st_mode)) {
    if (record.problem.empty()) record.problem = u"not a regular file";
    return false;
  }
  record.created = FileTimeOf(st.st_mtim.tv_sec, static_cast<uint32_t>(st.st_mtim.tv_nsec));
  record.size = static_cast<int64_t>(st.st_size);
  record.device = static_cast<uint64_t>(st.st_dev);
  return true;
}

ItemKind ItemKindOf(std::u16string_view path) {
  const PathAt at(EncodeBytes(path));
  struct stat st;
  if (!at.Ok() || ::fstatat(at.Folder(), at.Name(), &st, 0) != 0) return ItemKind::Missing;
  return KindOfMode(st.st_mode);
}

bool IdentityOf(std::u16string_view path, FolderId& id) {
  const PathAt at(EncodeBytes(path));
  struct stat st;
  if (!at.Ok() || ::fstatat(at.Folder(), at.Name(), &st, 0) != 0) return false;
  id = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  return true;
}

bool IsSymbolicLink(std::u16string_view path) {
  const PathAt at(EncodeBytes(path));
  struct stat st;
  return at.Ok() && ::fstatat(at.Folder(), at.Name(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISLNK(st.st_mode);
}

bool ItemExists(std::u16string_view path) {
  const PathAt at(EncodeBytes(path));
  struct stat st;
  return at.Ok() && ::fstatat(at.Folder(), at.Name(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}
