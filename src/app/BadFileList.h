#pragma once
// The bad-file list from its creation to its end: "BadFiles.txt" in the checked folder, else a
// new file under a free name in the temporary folder; one record per bad file (its path, then
// "#" problem lines) with the system's line ends (TextLineEnd), every problem group committed to
// the disk before the run goes on; closed at the end, or deleted when every file passed.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/Verdict.h"

class BadFileList {
 public:
  BadFileList() = default;
  BadFileList(const BadFileList&) = delete;
  BadFileList& operator=(const BadFileList&) = delete;
  ~BadFileList();

  /// Creates "BadFiles.txt" in `folder`, emptying a regular file of that name; when that
  /// fails, a new file under a free name in the temporary folder (FallbackBadListPath), with
  /// the next free name when one is taken meanwhile. A symbolic link as the last name is never
  /// followed and nothing but a regular file is opened, so a planted link or FIFO cannot make
  /// the run overwrite or wait. False when no list could be created.
  bool Create(std::u16string_view folder);
  /// Creates the list under a free name in the temporary folder, as Create's fallback does.
  bool CreateInTemporaryFolder();
  /// The list's path; after a failed Create, the last one tried.
  const std::u16string& Path() const { return path_; }
  /// After a failed Create, the system's words for why the last path tried failed.
  const std::u16string& Failure() const { return failure_; }
  bool IsOpen() const { return file_ != nullptr; }

  /// Starts a bad file's record: its path as its own line. Control characters (C0, DEL, C1)
  /// become "?", so a name can neither break the line format nor forge a record; everything
  /// else names the file exactly (PathBytes).
  bool StartRecord(std::u16string_view path);
  /// One problem group of the record: each line as "# " and its text, then committed to disk.
  bool WriteProblemGroup(const std::vector<ProblemLine>& lines);
  /// The whole record of a file that could not be opened, with the reason, committed to disk:
  /// a run stopped now cannot leave half of it behind.
  bool WriteOpenFailure(std::u16string_view path, std::u16string_view reason);
  /// The whole record of a folder that could not be searched: its path, then
  /// "# Couldn't search folder (reason).", committed to disk.
  bool WriteFolderProblem(std::u16string_view path, std::u16string_view reason);

  /// Closes the list; false when the last write-back failed.
  bool Close();
  /// Closes the list and deletes it (no file was bad).
  void Delete();

 private:
  bool CreateAt(const std::u16string& path, bool exclusive);
  bool Put(const std::string& bytes);
  /// Program text; each "\n" is written as the system's line end and anything beyond ASCII
  /// as "?".
  bool WriteText(std::u16string_view text);
  /// Writes the buffered lines through to the disk; false when that fails.
  bool Commit();

  std::FILE* file_ = nullptr;
  std::u16string path_;
  std::u16string failure_;
};
