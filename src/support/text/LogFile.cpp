/*
 * Writes diagnostic text to a file, with an optional echo, and shuts itself down on the first
 * failed checked write. A composed line passes from WriteComposed through WriteText to
 * WriteToFile; a failure there leads to FailWrites and CloseFile, after which file_ is null and
 * later writes return at once. The lock is recursive because these steps nest: Close holds it
 * while its footer line takes it again in WriteComposed and WriteText.
 */
#include "support/text/LogFile.h"

#include <algorithm>
#include <array>

#include "platform/FileStream.h"

LogFile* activeLog = nullptr;

namespace {

using PrefixTable = std::array<std::array<std::u16string, LogFile::kMaxDepth + 1>, 3>;

const PrefixTable& Prefixes() {
  static const PrefixTable table = [] {
    PrefixTable t;
    for (size_t d = 1; d <= LogFile::kMaxDepth; ++d) {
      // At depth 1 this gives three dots and a space; each further depth adds two dots. Row 0 of
      // each style keeps its empty strings, so depth 0 has no prefix.
      t[0][d] = std::u16string(2 * d + 1, u'.') + u" ";
      t[1][d] = std::u16string(2 * d + 2, u' ');
      // The tree style is defined to depth 19; depth 20 repeats it.
      const size_t tree = std::min<size_t>(d, LogFile::kMaxDepth - 1);
      t[2][d] = u" |" + std::u16string(2 * tree - 1, u'-') + u" ";
    }
    return t;
  }();
  return table;
}

}  // namespace

std::unique_ptr<LogFile> LogFile::Open(std::u16string_view path, IndentStyle style, LogEcho* echo) {
  std::FILE* file = CreateFileStream(path);
  if (!file) return nullptr;
  // Unbuffered: a line is one write, and a failure shows on the write that caused it.
  std::setvbuf(file, nullptr, _IONBF, 0);
  return std::unique_ptr<LogFile>(new LogFile(file, path, style, echo));
}

LogFile::LogFile(std::FILE* file, std::u16string_view path, IndentStyle style, LogEcho* echo)
    : file_(file), fileName_(path), indentStyle_(style), echo_(echo) {
  lineBuffer_[0] = 0;
}

LogFile::~LogFile() { Close(); }

bool LogFile::IsOpen() const {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return file_ != nullptr;
}

std::u16string_view LogFile::Prefix(IndentStyle style, uint8_t depth) {
  // A style value above 2 falls back to the tree row, and a depth above kMaxDepth to the last
  // column, so the lookup stays inside the table.
  const size_t s = std::min<size_t>(static_cast<size_t>(style), 2);
  return Prefixes()[s][std::min<uint8_t>(depth, kMaxDepth)];
}

// The result points into the pattern itself, even when nothing is left; WriteComposed relies on
// that to count the skipped line feeds.
std::u16string_view LogFile::SkipFeeds(const char16_t* pattern) {
  std::u16string_view rest(pattern);
  while (!rest.empty() && rest.front() == u'\n') rest.remove_prefix(1);
  return rest;
}

void LogFile::WriteText(const char16_t* text) {
  if (text) WriteText(std::u16string_view(text));
}

void LogFile::WriteText(std::u16string_view text) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (!file_) return;
  if (!WriteToFile(text)) {
    FailWrites();
    return;
  }
  if (echo_) echo_->Write(text, 0);
}

void LogFile::WriteUnchecked(std::u16string_view text) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (!file_) return;
  WriteToFile(text);
  if (echo_) echo_->Write(text, 0);
}

void LogFile::WriteComposed(const char16_t* tag, const char16_t* pattern, std::u16string_view rest,
                            std::u16string_view formatted) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (pattern[0] == 0) {
    WriteText(u"\n");
    return;
  }
  // For "\n- THE END -" this writes one bare line feed, and the prefix then stands before "- THE
  // END -". A failure here closes the file, hence the second test of file_ below.
  for (const char16_t* p = pattern; p != rest.data(); ++p) WriteText(u"\n");
  if (rest.empty() || !file_) return;

  size_t pos = 0;
  const auto put = [&](std::u16string_view part) {
    // pos never passes 4094, so an overlong line is cut but still gets its line feed at index 4094
    // at the latest and the NUL at 4095.
    const size_t n = std::min(part.size(), kLineChars - 2 - pos);  // room for "\n" and NUL
    std::copy(part.begin(), part.begin() + n, lineBuffer_ + pos);
    pos += n;
  };
  if (tag) {
    put(tag);
    put(u" : ");
  }
  put(Prefix(indentStyle_, Depth()));
  put(formatted);
  lineBuffer_[pos++] = u'\n';
  lineBuffer_[pos] = 0;
  WriteText(std::u16string_view(lineBuffer_, pos));
}

bool LogFile::WriteToFile(std::u16string_view text) {
  unsigned char bytes[2 * kLineChars];
  while (!text.empty()) {
    const size_t n = std::min(text.size(), kLineChars);
    for (size_t i = 0; i < n; ++i) {
      // Splitting by hand fixes the byte order whatever the host uses: 0x20AC becomes AC 20.
      bytes[2 * i] = static_cast<unsigned char>(text[i] & 0xFF);
      bytes[2 * i + 1] = static_cast<unsigned char>(text[i] >> 8);
    }
    if (std::fwrite(bytes, 1, 2 * n, file_) != 2 * n || std::fflush(file_) != 0) return false;
    text.remove_prefix(n);
  }
  return true;
}

// Reported once, through the echo only; the log is then closed and logging is off. The object
// itself stays valid (its owner frees it), because other callers may still hold it.
void LogFile::FailWrites() {
  if (failed_) return;
  // Set before the echo runs, so an echo that writes back into this log and fails again does not
  // report twice.
  failed_ = true;
  if (echo_) {
    // The message must be built before CloseFile, which clears the name.
    const std::u16string message = FormatText(u"Error writing to '%s' logfile", fileName_);
    echo_->Write(message, 0);
  }
  CloseFile();
}

void LogFile::CloseFile() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  fileName_.Assign(u"");
  if (activeLog == this) activeLog = nullptr;
}

void LogFile::EnterLevel() {
  const uint8_t depth = Depth();
  if (depth < kMaxDepth) indentDepth_.store(depth + 1, std::memory_order_relaxed);
}

void LogFile::LeaveLevel() {
  const uint8_t depth = Depth();
  if (depth > 0) indentDepth_.store(depth - 1, std::memory_order_relaxed);
}

void LogFile::Close() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  // WriteLine may itself fail and close the file; CloseFile copes with that because it tests file_
  // again.
  if (file_ && activeLog == this) WriteLine(u"\n- THE END -");
  CloseFile();
}
