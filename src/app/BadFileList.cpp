#include "app/BadFileList.h"

#include "platform/ConsoleText.h"
#include "platform/FileStream.h"
#include "platform/Paths.h"

namespace {
constexpr size_t kBufferBytes = 64 * 1024;
}  // namespace

BadFileList::~BadFileList() { Close(); }

bool BadFileList::Create(const std::u16string& path, bool exclusive) {
  Close();
  file_ = OpenRegularFile(path, exclusive ? FileAccess::CreateNew : FileAccess::CreateOrEmpty);
  if (file_ == nullptr) return false;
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
    if (IsControlChar(ch)) ch = u'?';
  }
  return Put(PathBytes(shown) + "\r\n");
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

bool BadFileList::Flush() { return file_ != nullptr && CommitToDisk(file_); }

bool BadFileList::Close() {
  if (file_ == nullptr) return true;
  const bool ok = std::fclose(file_) == 0;
  file_ = nullptr;
  return ok;
}
