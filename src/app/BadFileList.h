#pragma once
// The bad-file list: one record per bad file (its path, then "#" problem lines), CR LF line
// ends, every problem group committed to disk before the run goes on.
#include <cstdio>
#include <string>
#include <string_view>

class BadFileList {
 public:
  BadFileList() = default;
  BadFileList(const BadFileList&) = delete;
  BadFileList& operator=(const BadFileList&) = delete;
  ~BadFileList();

  /// Creates the list at path, emptying a regular file of that name. With `exclusive` the name
  /// must be new. Never follows a symbolic link at the last component and never opens anything
  /// but a regular file, so a planted link or FIFO cannot make the run overwrite or wait.
  bool Create(const std::u16string& path, bool exclusive);
  bool IsOpen() const { return file_ != nullptr; }

  /// The file's path as its own line. Control characters (C0, DEL, C1) become "?", so a name
  /// can neither break the line format nor forge a record; everything else is the file
  /// system's bytes.
  bool WritePath(std::u16string_view path);
  /// Program text (ASCII); each "\n" is written as CR LF.
  bool WriteText(std::u16string_view text);
  /// Writes the buffered lines through to the disk (flushed, then synced); false when either fails.
  bool Flush();
  /// Closes the stream; false when the last write-back failed.
  bool Close();

 private:
  bool Put(const std::string& bytes);
  std::FILE* file_ = nullptr;
};
