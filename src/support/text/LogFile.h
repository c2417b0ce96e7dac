#pragma once
// The diagnostic log: UTF-16LE lines with a nesting prefix, one lock per log. This program
// never opens one; while activeLog is null every log operation is skipped by its caller.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "support/text/Format.h"
#include "support/text/SharedString.h"

/// Receives a copy of every text the log writes (flags are always 0).
class LogEcho {
 public:
  virtual ~LogEcho() = default;
  virtual void Write(std::u16string_view text, uint32_t flags) = 0;
};

/// Prefix family of nested lines: "... ", "    ", " |- " at depth 1.
enum class IndentStyle : uint8_t { Dots = 0, Spaces = 1, Tree = 2 };

class LogFile {
 public:
  static constexpr size_t kLineChars = 4096;
  static constexpr uint8_t kMaxDepth = 20;

  /// Creates (or empties) the file at `path`, without a byte-order mark. Null when the file
  /// cannot be created. The caller owns the log and decides whether it becomes
  /// activeLog.
  static std::unique_ptr<LogFile> Open(std::u16string_view path, IndentStyle style,
                                       LogEcho* echo = nullptr);

  /// Close()s the log if it is still open.
  ~LogFile();

  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  /// Writes the text unchanged; null writes nothing.
  void WriteText(const char16_t* text);
  void WriteText(std::u16string_view text);

  /// Writes the text to the file and the echo without the write-failure handling (the rule
  /// lines of a warning). Nothing once the log is closed.
  void WriteUnchecked(std::u16string_view text);

  /// One line: prefix, formatted pattern, line feed. Leading line feeds of the pattern are
  /// written on their own, without prefix; an empty pattern writes one line feed; null nothing.
  template <class... Args>
  void WriteLine(const char16_t* pattern, const Args&... args) {
    if (!pattern) return;
    const std::u16string_view rest = SkipFeeds(pattern);
    WriteComposed(nullptr, pattern, rest, FormatList(rest, {FormatArg(args)...}));
  }

  /// Like WriteLine with the tag and " : " before the prefix.
  template <class... Args>
  void WriteTaggedLine(const char16_t* tag, const char16_t* pattern, const Args&... args) {
    if (!pattern) return;
    const std::u16string_view rest = SkipFeeds(pattern);
    WriteComposed(tag, pattern, rest, FormatList(rest, {FormatArg(args)...}));
  }

  /// One level deeper (at most 20) or shallower (at least 0); callers do this without the lock.
  void EnterLevel();
  void LeaveLevel();
  uint8_t Depth() const { return indentDepth_.load(std::memory_order_relaxed); }

  /// Footer "\n- THE END -" when this is the active log, then the file is closed, the name
  /// released and activeLog cleared if it refers to this log. Later writes do nothing.
  void Close();

  bool IsOpen() const;
  const SharedString& FileName() const { return fileName_; }

  /// The prefix of a style at a depth (empty at depth 0).
  static std::u16string_view Prefix(IndentStyle style, uint8_t depth);

 private:
  LogFile(std::FILE* file, std::u16string_view path, IndentStyle style, LogEcho* echo);
  static std::u16string_view SkipFeeds(const char16_t* pattern);
  void WriteComposed(const char16_t* tag, const char16_t* pattern, std::u16string_view rest,
                     std::u16string_view formatted);
  bool WriteToFile(std::u16string_view text);
  void FailWrites();
  void CloseFile();

  mutable std::recursive_mutex lock_;
  std::FILE* file_ = nullptr;
  SharedString fileName_;
  char16_t lineBuffer_[kLineChars];
  std::atomic<uint8_t> indentDepth_{0};
  IndentStyle indentStyle_;
  LogEcho* echo_ = nullptr;  // not owned
  bool failed_ = false;
};

/// The open log, or null (always null in this program). Callers test it before each use.
extern LogFile* activeLog;
