#include "platform/FileListing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/Utf.h"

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

// A path with a NUL byte in it would reach the kernel cut short, naming another item.
bool HasNul(const std::string& path) { return path.find('\0') != std::string::npos; }

ItemKind KindAt(int dirFd, const char* name) {
  struct stat st;
  if (::fstatat(dirFd, name, &st, 0) != 0) return ItemKind::Missing;
  return KindOfMode(st.st_mode);
}

}  // namespace

struct FolderListing::Open {
  DIR* dir;
  int fd;  // the listing's own descriptor, for lookups relative to the folder
};

FolderListing::FolderListing(std::u16string_view path) {
  const std::string bytes = EncodeBytes(path);
  if (HasNul(bytes)) return;
  const int fd = ::open(bytes.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return;
  }
  id_ = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  // fdopendir takes the descriptor over; it stays usable for lookups relative to the folder.
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return;
  }
  open_ = std::make_unique<Open>(Open{dir, fd});
}

FolderListing::~FolderListing() { Close(); }

void FolderListing::Close() {
  if (open_) ::closedir(open_->dir);
  open_.reset();
}

bool FolderListing::Next(ListingRecord& record) {
  if (!open_) return false;
  for (;;) {
    // A read error ends the listing like its end does: the folder gives what was read.
    const dirent* item = ::readdir(open_->dir);
    if (item == nullptr) return false;
    const char* name = item->d_name;
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
    record.name = DecodeBytes(name);
    record.created = 0;
    record.size = 0;
    record.isLink = false;
    switch (item->d_type) {
      case DT_REG: record.kind = ItemKind::File; break;
      case DT_DIR: record.kind = ItemKind::Folder; break;
      case DT_LNK:
        record.isLink = true;
        record.kind = KindAt(open_->fd, name);
        break;
      case DT_UNKNOWN: {
        struct stat st;
        if (::fstatat(open_->fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
          record.kind = ItemKind::Missing;
        } else if (S_ISLNK(st.st_mode)) {
          record.isLink = true;
          record.kind = KindAt(open_->fd, name);
        } else {
          record.kind = KindOfMode(st.st_mode);
        }
        break;
      }
      default: record.kind = ItemKind::Other; break;
    }
    return true;
  }
}

bool FolderListing::Describe(ListingRecord& record) const {
  if (!open_) return false;
  const std::string name = EncodeBytes(record.name);
  struct statx sx;
  if (::statx(open_->fd, name.c_str(), 0, STATX_TYPE | STATX_SIZE | STATX_BTIME | STATX_MTIME,
              &sx) == 0) {
    if (!S_ISREG(sx.stx_mode)) return false;
    const statx_timestamp& t = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_mtime;
    record.created = FileTimeOf(t.tv_sec, t.tv_nsec);
    record.size = static_cast<int64_t>(sx.stx_size);
    return true;
  }
  if (errno != ENOSYS) return false;
  // Kernels without statx: no birth time to be had.
  struct stat st;
  if (::fstatat(open_->fd, name.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode)) return false;
  record.created = FileTimeOf(st.st_mtim.tv_sec, static_cast<uint32_t>(st.st_mtim.tv_nsec));
  record.size = static_cast<int64_t>(st.st_size);
  return true;
}

ItemKind ItemKindOf(std::u16string_view path) {
  const std::string bytes = EncodeBytes(path);
  return HasNul(bytes) ? ItemKind::Missing : KindAt(AT_FDCWD, bytes.c_str());
}

bool IsSymbolicLink(std::u16string_view path) {
  const std::string bytes = EncodeBytes(path);
  struct stat st;
  return !HasNul(bytes) && ::lstat(bytes.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool ItemExists(std::u16string_view path) {
  const std::string bytes = EncodeBytes(path);
  struct stat st;
  return !HasNul(bytes) && ::lstat(bytes.c_str(), &st) == 0;
}
