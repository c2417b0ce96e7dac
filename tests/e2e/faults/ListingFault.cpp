// Loaded into the real binary with LD_PRELOAD: reading the folder whose path ends in
// $QB_FAIL_LISTING fails with an I/O error after its first item, as a failing disk does.
#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {

std::mutex mutex;
std::map<DIR*, int> itemsGiven;  // of the folders that are to fail

bool IsFailingFolder(DIR* dir) {
  const char* suffix = std::getenv("QB_FAIL_LISTING");
  if (suffix == nullptr || *suffix == 0) return false;
  char path[4096];
  const std::string link = "/proc/self/fd/" + std::to_string(::dirfd(dir));
  const ssize_t n = ::readlink(link.c_str(), path, sizeof path);
  if (n <= 0) return false;
  const std::string_view folder(path, static_cast<size_t>(n));
  return folder.ends_with(suffix);
}

template <class Entry>
Entry* Read(DIR* dir, const char* name) {
  using Real = Entry* (*)(DIR*);
  static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, name));
  if (!IsFailingFolder(dir)) return real(dir);
  std::lock_guard<std::mutex> lock(mutex);
  if (itemsGiven[dir] >= 1) {
    errno = EIO;
    return nullptr;
  }
  Entry* item = real(dir);
  if (item != nullptr && std::strcmp(item->d_name, ".") != 0 &&
      std::strcmp(item->d_name, "..") != 0) {
    ++itemsGiven[dir];
  }
  return item;
}

}  // namespace

extern "C" {

dirent* readdir(DIR* dir) { return Read<dirent>(dir, "readdir"); }

dirent64* readdir64(DIR* dir) { return Read<dirent64>(dir, "readdir64"); }

int closedir(DIR* dir) {
  using Real = int (*)(DIR*);
  static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "closedir"));
  {
    std::lock_guard<std::mutex> lock(mutex);
    itemsGiven.erase(dir);
  }
  return real(dir);
}
}
