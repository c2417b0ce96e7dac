#include "platform/linux/PathAt.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>

PathAt::PathAt(const std::string& path) : folder_(AT_FDCWD), name_(path) {
  // A NUL would reach the kernel as the end of the path, naming another item.
  if (path.find('\0') != std::string::npos) {
    error_ = EINVAL;
    return;
  }
  size_t start = 0;
  while (path.size() - start >= PATH_MAX) {
    // The longest run of whole names that one call takes; the root stays "/".
    const size_t cut = path.rfind('/', start + PATH_MAX - 2);
    if (cut == std::string::npos || cut < start) {
      error_ = ENAMETOOLONG;
      return;
    }
    const std::string part = cut == start ? path.substr(start, 1) : path.substr(start, cut - start);
    // O_PATH needs no read permission: only passing through, as a whole path would.
    const int next = ::openat(folder_, part.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (next < 0) {
      error_ = errno;
      return;
    }
    if (folder_ != AT_FDCWD) ::close(folder_);
    folder_ = next;
    start = cut + 1;
    while (start < path.size() && path[start] == '/') ++start;
  }
  if (start > 0) name_ = start == path.size() ? std::string(".") : path.substr(start);
}

PathAt::~PathAt() {
  if (folder_ != AT_FDCWD) ::close(folder_);
}
