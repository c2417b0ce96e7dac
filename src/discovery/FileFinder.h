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

/// The order given to each folder's own entries. This program sorts by name only; the other
/// kinds are part of the file list's interface, unused here.
enum SortKind { SortNone, SortByName, SortByExtension, SortByCreated, SortBySize };

/// One listed file.
struct FileEntry {
  std::u16string path;  ///< the searched folder joined with the name; or the path given to AddFile
  uint64_t created;     ///< creation time, 100 ns units since 1601-01-01 UTC; 0 from AddFile
  int64_t size;         ///< size in bytes; 0 from AddFile
};

/// Sorts entries[first, end) by kind; SortNone leaves them as they are. Names compare with only
/// A-Z folded; equal keys keep their order.
void SortEntries(std::vector<FileEntry>& entries, size_t first, SortKind kind);

class FileFinder {
 public:
  /// An empty list; searches skip the system folders of the system's drives.
  FileFinder();
  /// An empty list whose searches take drives from the given table, which must outlive it.
  explicit FileFinder(const DriveTable& drives);
  virtual ~FileFinder() = default;
  FileFinder(const FileFinder&) = delete;
  FileFinder& operator=(const FileFinder&) = delete;

  /// The filter for a matching file found by Search; true lists it. Called for a folder's
  /// files, in listing order, once its sub-folders are done.
  virtual bool Accept(const ListingRecord& found);
  /// Called as Search enters each folder, before it is listed (the caller keeps its display
  /// going during a long search).
  virtual void Entering(const std::u16string& /*folder*/) {}

  /// Appends every file below folder whose name matches pattern (shell wildcards, A-Z folded):
  /// for each folder, first its sub-folders in listing order, each complete, then its own files
  /// sorted by sortKind. Links are followed, but no folder is entered twice in one search;
  /// recycle-bin and volume-information folders are not entered; folders that cannot be listed
  /// add nothing. With upperCase, a-z in the listed paths become A-Z (on a file system that
  /// tells case apart such a path may name nothing); this program never asks for that.
  /// Always true.
  bool Search(SortKind sortKind, bool upperCase, std::u16string_view folder,
              std::u16string_view pattern);

  /// Appends path as one entry with created and size 0.
  void AddFile(std::u16string_view path);

  uint32_t Count() const { return static_cast<uint32_t>(entries_.size()); }
  /// Entry i's path, owned by the finder; null when i is not below Count().
  const char16_t* PathAt(uint32_t i) const;
  /// Entry i; null when i is not below Count(). Part of the file list's interface: this program
  /// reads only paths (PathAt).
  const FileEntry* EntryAt(uint32_t i) const;

 private:
  struct SearchRun;
  void SearchFolder(SearchRun& run, const std::u16string& folder, const std::u16string& absolute);

  const DriveTable& drives_;
  std::vector<FileEntry> entries_;
};
