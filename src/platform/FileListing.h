#pragma once
// The file system as the file search and the path tests see it: one folder's items, what a path
// names, and a path's canonical form. Paths and names are the file system's own bytes here;
// callers convert to and from the program's text.
#include <cstdint>
#include <string>

/// What a path or a listed item is, symbolic links followed.
enum class ItemKind : uint8_t {
  Missing,  ///< nothing there, a dangling link, or it cannot be looked up
  File,     ///< a regular file
  Folder,
  Other,  ///< a pipe, socket or device
};

/// One item of a folder listing.
struct ListingRecord {
  std::string name;  ///< the item's name, exactly as the file system stores it
  ItemKind kind = ItemKind::Missing;
  bool isLink = false;   ///< the item is a symbolic link; kind is that of its target
  uint64_t created = 0;  ///< creation time, 100 ns units since 1601-01-01 UTC (see Describe)
  int64_t size = 0;      ///< size in bytes (see Describe)
};

/// Identity of a folder: the same folder reached through two paths has one identity.
struct FolderId {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FolderId&) const = default;
};

/// One folder opened for listing. Holds one descriptor from construction until Close.
class FolderListing {
 public:
  /// Opens the folder at path for listing; Ok() tells whether that worked.
  explicit FolderListing(const std::string& path);
  ~FolderListing();
  FolderListing(const FolderListing&) = delete;
  FolderListing& operator=(const FolderListing&) = delete;

  bool Ok() const { return dir_ != nullptr; }
  /// The opened folder's identity (links already followed).
  FolderId Id() const { return id_; }
  /// The next item other than "." and ".." with name, kind and isLink filled; false at the end.
  /// The kind costs a lookup only for links and for items whose type the listing does not give.
  bool Next(ListingRecord& record);
  /// Fills created and size of a file item of this folder. False when the item is gone or is
  /// not a regular file any more. Created is the birth time where the file system records one,
  /// else the last modification time.
  bool Describe(ListingRecord& record) const;
  /// Releases the descriptor; Next then yields nothing.
  void Close();

 private:
  void* dir_ = nullptr;  // DIR*
  int fd_ = -1;
  FolderId id_;
};

/// What path names, links followed.
ItemKind ItemKindOf(const std::string& path);
/// True when path itself is a symbolic link (dangling or not).
bool IsSymbolicLink(const std::string& path);
/// The canonical absolute form of an existing path: links, "." and ".." resolved. False when
/// the path does not exist or a part of it cannot be looked up.
bool CanonicalPath(const std::string& path, std::string& canonical);
