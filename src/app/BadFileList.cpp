#include "app/BadFileList.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/text/Utf.h"

namespace {
constexpr size_t kBufferBytes = 64 * 1024;
}  // namespace

BadFileList::~BadFileList() { Close(); }

bool BadFileList::Create(const std::u16string& path, bool exclusive) {
  Close();
  const std::string bytes = EncodeBytes(path);
  // Non-blocking, so that a FIFO carrying the name cannot stall the run; only a regular file
  // is emptied and used.
  const int flags =
      O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | (exclusive ? O_EXCL : 0);
  const int fd = ::open(bytes.c_str(), flags, 0666);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::ftruncate(fd, 0) != 0 ||
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return false;
  }
  // The new name itself must survive a crash too, not only the lines written into the file.
  const size_t cut = bytes.rfind('/');
  const std::string folder = cut == std::string::npos ? "." : cut == 0 ? "/" : bytes.substr(0, cut);
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  file_ = ::fdopen(fd, "w");
  if (file_ == nullptr) {
    ::close(fd);
    return false;
  }
  // Room for the longest path and a whole problem group, so that nothing reaches the disk
  // before the group's own flush.
  std::setvbuf(file_, nullptr, _IOFBF, kBufferBytes);
  return true;
}

bool BadFileList::Put(const std::string& bytes) {
  if (file_ == nullptr) return false;
  return std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size();
}

bool BadFileList::WritePath(std::u16string_view path) {
  std::u16string shown(path);
  for (char16_t& ch : shown) {
    if (ch < 0x20 || (ch >= 0x7F && ch <= 0x9F)) ch = u'?';
  }
  return Put(EncodeBytes(shown) + "\r\n");
}

bool BadFileList::WriteText(std::u16string_view text) {
  std::string bytes;
  for (char16_t ch : text) {
    if (ch == u'\n') {
      bytes += "\r\n";
    } else {
      bytes += static_cast<char>(ch < 0x80 ? ch : u'?');
    }
  }
  return Put(bytes);
}

bool BadFileList::Flush() {
  if (file_ == nullptr) return false;
  if (std::fflush(file_) != 0) return false;
  return ::fdatasync(::fileno(file_)) == 0;
}

bool BadFileList::Close() {
  if (file_ == nullptr) return true;
  const bool ok = std::fclose(file_) == 0;
  file_ = nullptr;
  return ok;
}
