#pragma once
// The run's file list: every file below a folder whose name matches a pattern, depth first, each
// folder's own files together and sorted; or the one file the user named.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileListing.h"

class DriveTable;
struct Target;

/// The order given to each folder's own entries. This program sorts by name only; the other
/// kinds are part of the file list's interface, unused here.
enum SortKind { SortNone, SortByName, SortByExtension, SortByCreated, SortBySize };

/// One listed file.
struct FileEntry {
  std::u16string path;  ///< the searched folder joined with the name; or the path given to AddFile
  uint64_t created;     ///< creation time, 100 ns units since 1601-01-01 UTC; 0 from AddFile
  int64_t size;         ///< size in bytes; 0 from AddFile
  /// Why the search already knows the item cannot be checked as a file (a dangling link, a
  /// pipe, an item that cannot be looked up), in the system's words; empty otherwise.
  std::u16string problem = {};
  /// `path` in absolute form: the searched folder's or added file's absolute text
  /// (AbsoluteText), made once, and the rest of `path`; `path` itself when it has none.
  std::u16string absolute = {};
};

/// A folder the search met but could not search, or not completely.
struct FolderProblem {
  std::u16string path;      ///< formed as the entries' paths are
  std::u16string reason;    ///< the system's words
  std::u16string absolute;  ///< `path` in absolute form, as an entry's
};

/// Sorts entries[first, end) by kind; SortNone leaves them as they are. Names compare with only
/// A-Z folded (CompareNames); equal keys keep their order.
void SortEntries(std::vector<FileEntry>& entries, size_t first, SortKind kind);

class FileFinder {
 public:
  /// An empty list; searches skip the system folders of the system's drives.
  FileFinder();
  /// An empty list whose searches take drives from the given table and ask the given file
  /// system, which must outlive it.
  explicit FileFinder(const DriveTable& drives, const FileSystem& files = SystemFileSystem());
  virtual ~FileFinder() = default;
  FileFinder(const FileFinder&) = delete;
  FileFinder& operator=(const FileFinder&) = delete;

  /// The filter for a matching item found by Search; true lists it. Called for a folder's
  /// items that are no folders (with their problem, if any), in listing order, once its
  /// sub-folders are done.
  virtual bool Accept(const ListingRecord& found);
  /// Called as Search enters each folder, before it is listed (the caller keeps its display
  /// going during a long search).
  virtual void Entering(const std::u16string& /*folder*/) {}

  /// Appends every item below folder that is no folder and whose name matches pattern (shell
  /// wildcards, A-Z folded): for each folder, first its sub-folders in name order
  /// (CompareNames), each complete, then its own items sorted by sortKind. An item that cannot
  /// be a file to check (a dangling link, a pipe, one that cannot be looked up) is listed with
  /// its problem. Links are followed, but no folder is entered twice in one search; recycle-bin
  /// and volume-information folders and the kernel's own file systems are not entered. A
  /// folder that cannot be listed or entered, or whose listing fails part-way, is kept in
  /// FolderProblems, in the order met. With upperCase, a-z in the listed paths become A-Z (on a
  /// file system that tells case apart such a path may name nothing); this program never asks
  /// for that. Always true.
  bool Search(SortKind sortKind, bool upperCase, std::u16string_view folder,
              std::u16string_view pattern);
  /// The same for a folder the run has resolved already (ResolveTarget), under its typed text.
  bool Search(SortKind sortKind, bool upperCase, const Target& folder, std::u16string_view pattern);

  /// Appends path as one entry with created and size 0.
  void AddFile(std::u16string_view path);
  /// The same for a file the run has resolved already, under its typed text.
  void AddFile(const Target& file);

  /// The folders Search could not search, in the order it met them.
  const std::vector<FolderProblem>& FolderProblems() const { return folderProblems_; }

  uint32_t Count() const { return static_cast<uint32_t>(entries_.size()); }
  /// Entry i's path, owned by the finder; null when i is not below Count().
  const char16_t* PathAt(uint32_t i) const;
  /// Entry i; null when i is not below Count(). Part of the file list's interface: this program
  /// reads only paths (PathAt).
  const FileEntry* EntryAt(uint32_t i) const;

 private:
  struct SearchRun;
  /// A folder's path as listed, its absolute text for the list, and its absolute form with
  /// links resolved (empty when unknown), which tells the system folders below it.
  struct Place {
    std::u16string path;
    std::u16string absolute;
    std::u16string resolved;
  };
  void SearchFolder(SearchRun& run, const Place& folder);

  const DriveTable& drives_;
  const FileSystem& files_;
  std::vector<FileEntry> entries_;
  std::vector<FolderProblem> folderProblems_;
};
