#include "platform/FileListing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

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

FolderListing::FolderListing(const std::string& path) {
  if (HasNul(path)) return;
  fd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) return;
  struct stat st;
  if (::fstat(fd_, &st) != 0) {
    ::close(fd_);
    fd_ = -1;
    return;
  }
  id_ = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  // fdopendir takes the descriptor over; fd_ stays usable for lookups relative to the folder.
  DIR* dir = ::fdopendir(fd_);
  if (dir == nullptr) {
    ::close(fd_);
    fd_ = -1;
    return;
  }
  dir_ = dir;
}

FolderListing::~FolderListing() { Close(); }

void FolderListing::Close() {
  if (dir_ != nullptr) ::closedir(static_cast<DIR*>(dir_));
  dir_ = nullptr;
  fd_ = -1;
}

bool FolderListing::Next(ListingRecord& record) {
  if (dir_ == nullptr) return false;
  for (;;) {
    // A read error ends the listing like its end does: the folder gives what was read.
    const dirent* item = ::readdir(static_cast<DIR*>(dir_));
    if (item == nullptr) return false;
    const char* name = item->d_name;
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
    record.name.assign(name);
    record.created = 0;
    record.size = 0;
    record.isLink = false;
    switch (item->d_type) {
      case DT_REG: record.kind = ItemKind::File; break;
      case DT_DIR: record.kind = ItemKind::Folder; break;
      case DT_LNK:
        record.isLink = true;
        record.kind = KindAt(fd_, name);
        break;
      case DT_UNKNOWN: {
        struct stat st;
        if (::fstatat(fd_, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
          record.kind = ItemKind::Missing;
        } else if (S_ISLNK(st.st_mode)) {
          record.isLink = true;
          record.kind = KindAt(fd_, name);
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
  if (fd_ < 0) return false;
  struct statx sx;
  if (::statx(fd_, record.name.c_str(), 0, STATX_TYPE | STATX_SIZE | STATX_BTIME | STATX_MTIME,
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
  if (::fstatat(fd_, record.name.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode)) return false;
  record.created = FileTimeOf(st.st_mtim.tv_sec, static_cast<uint32_t>(st.st_mtim.tv_nsec));
  record.size = static_cast<int64_t>(st.st_size);
  return true;
}

ItemKind ItemKindOf(const std::string& path) {
  return HasNul(path) ? ItemKind::Missing : KindAt(AT_FDCWD, path.c_str());
}

bool IsSymbolicLink(const std::string& path) {
  struct stat st;
  return !HasNul(path) && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool CanonicalPath(const std::string& path, std::string& canonical) {
  if (HasNul(path)) return false;
  // realpath allocates the result itself, so no length limit of ours can cut it.
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return false;
  canonical.assign(resolved);
  std::free(resolved);
  return true;
}
