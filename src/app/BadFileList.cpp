#include "app/BadFileList.h"

#include <fcntl.h>
#include <unistd.h>

#include "support/text/Utf.h"

BadFileList::~BadFileList() { Close(); }

bool BadFileList::Create(const std::u16string& path, bool exclusive) {
  Close();
  int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (exclusive ? O_EXCL : O_TRUNC);
  const int fd = ::open(EncodeBytes(path).c_str(), flags, 0666);
  if (fd < 0) return false;
  file_ = ::fdopen(fd, "w");
  if (file_ == nullptr) {
    ::close(fd);
    return false;
  }
  return true;
}

bool BadFileList::Put(const std::string& bytes) {
  if (file_ == nullptr) return false;
  return std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size();
}

bool BadFileList::WritePath(std::u16string_view path) {
  std::string bytes = EncodeBytes(path);
  for (char& c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) c = '?';
  }
  return Put(bytes + "\r\n");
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
