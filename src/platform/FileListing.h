#pragma once
// The file system as the file search and the path tests see it: one folder's items and what a
// path names. Paths and names are the program's own text; the platform turns them into what
// the file system takes, exactly (every file that is there can be listed and named).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Paths.h"

/// What a path or a listed item is, symbolic links followed.
enum class ItemKind : uint8_t {
  Missing,  ///< nothing there, a dangling link, or it cannot be looked up
  File,     ///< a regular file
  Folder,
  Other,  ///< a pipe, socket or device
};

/// One item of a folder listing.
struct ListingRecord {
  std::u16string name;  ///< the item's name, exactly as the file system stores it
  ItemKind kind = ItemKind::Missing;
  bool isLink = false;   ///< the item is a symbolic link; kind is that of its target
  uint64_t created = 0;  ///< creation time, 100 ns units since 1601-01-01 UTC (see Describe)
  int64_t size = 0;      ///< size in bytes (see Describe)
  uint64_t device = 0;   ///< the file system it lies on, as in FolderId (see Describe)
  /// Why the item cannot be read as a file, in the system's words ("dangling link", "named
  /// pipe, not a file", "permission denied"); empty for a file (or a link to one) that could
  /// be looked up. Set by Next for every kind but File and Folder, and by a failed Describe.
  std::u16string problem;
  /// Missing because nothing is there: a dangling link, or an item removed since it was listed.
  /// Any other Missing item could not be looked up and may be a folder.
  bool gone = false;
};

/// Identity of a folder (or of any item): the same one reached through two paths has one
/// identity. `device` names the file system that holds it.
struct FolderId {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t inodeHigh = 0;  ///< upper half of a 128-bit file id (ReFS); 0 elsewhere
  bool operator==(const FolderId&) const = default;
  /// False when the system gave no id (some network redirectors report 0): such folders are
  /// never taken for one another.
  bool Known() const { return inode != 0 || inodeHigh != 0; }
};

/// One folder opened for listing, by a FileSystem. Holds the folder open until Close.
class FolderListing {
 public:
  virtual ~FolderListing() = default;
  FolderListing(const FolderListing&) = delete;
  FolderListing& operator=(const FolderListing&) = delete;

  /// Whether the folder could be opened.
  virtual bool Ok() const = 0;
  /// The folder's identity (links already followed); also after a failed open when the folder
  /// could still be looked up, else all zero.
  FolderId Id() const { return id_; }
  /// Why the folder is not searched completely, in the system's words; empty while nothing
  /// failed. Set when it cannot be opened (Ok() is false), when its items cannot be looked up
  /// (it may be listed but not entered), and when reading it fails part-way (Next then ends
  /// early, after the items read so far).
  const std::u16string& Problem() const { return problem_; }
  /// The next item other than "." and ".." with name, kind, isLink and problem filled; false
  /// at the end. The kind costs a lookup only for links and for items whose type the listing
  /// does not give.
  virtual bool Next(ListingRecord& record) = 0;
  /// Fills created, size and device of a file item of this folder. False, with the record's
  /// problem set, when the item cannot be looked up or is not a regular file any more. Created
  /// is the birth time where the file system records one, else the last modification time.
  virtual bool Describe(ListingRecord& record) const = 0;
  /// Releases the folder; Next then yields nothing.
  virtual void Close() = 0;

 protected:
  FolderListing() = default;
  FolderId id_;
  std::u16string problem_;
};

/// The system's listing of one folder.
class SystemListing final : public FolderListing {
 public:
  /// Opens the folder at path (of any length) for listing; Ok() tells whether that worked.
  explicit SystemListing(std::u16string_view path);
  ~SystemListing() override;

  bool Ok() const override { return open_ != nullptr; }
  bool Next(ListingRecord& record) override;
  bool Describe(ListingRecord& record) const override;
  void Close() override;

 private:
  struct Open;  // the platform's handles of the open folder
  std::unique_ptr<Open> open_;
};

/// What path names, links followed.
ItemKind ItemKindOf(std::u16string_view path);
/// The identity of what path names, links followed; false when it cannot be looked up.
bool IdentityOf(std::u16string_view path, FolderId& id);
/// True when path itself is a symbolic link (dangling or not).
bool IsSymbolicLink(std::u16string_view path);
/// True when anything at all is at path: an item of any kind, or a link even when it leads
/// nowhere.
bool ItemExists(std::u16string_view path);

/// The file system as the file search and the path tests ask it: the system's (SystemFileSystem)
/// or, in tests, a made-up tree. Each query is the free function or path function of the same
/// name (FileListing above, platform/Paths).
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  /// The folder at path opened for listing (see SystemListing); never null.
  virtual std::unique_ptr<FolderListing> OpenFolder(std::u16string_view path) const = 0;
  virtual ItemKind ItemKindOf(std::u16string_view path) const = 0;
  virtual bool IdentityOf(std::u16string_view path, FolderId& id) const = 0;
  virtual bool IsSymbolicLink(std::u16string_view path) const = 0;
  virtual bool ItemExists(std::u16string_view path) const = 0;
  virtual bool AbsolutePath(std::u16string_view path, std::u16string& absolute) const = 0;
  virtual bool AbsoluteText(std::u16string_view path, std::u16string& absolute) const = 0;
  virtual std::u16string TemporaryFolder() const = 0;
};

/// This system's file system: the free functions above and those of platform/Paths.
class SystemFiles final : public FileSystem {
 public:
  std::unique_ptr<FolderListing> OpenFolder(std::u16string_view path) const override {
    return std::make_unique<SystemListing>(path);
  }
  ItemKind ItemKindOf(std::u16string_view path) const override { return ::ItemKindOf(path); }
  bool IdentityOf(std::u16string_view path, FolderId& id) const override {
    return ::IdentityOf(path, id);
  }
  bool IsSymbolicLink(std::u16string_view path) const override { return ::IsSymbolicLink(path); }
  bool ItemExists(std::u16string_view path) const override { return ::ItemExists(path); }
  bool AbsolutePath(std::u16string_view path, std::u16string& absolute) const override {
    return ::AbsolutePath(path, absolute);
  }
  bool AbsoluteText(std::u16string_view path, std::u16string& absolute) const override {
    return ::AbsoluteText(path, absolute);
  }
  std::u16string TemporaryFolder() const override { return ::TemporaryFolder(); }
};

inline const FileSystem& SystemFileSystem() {
  static const SystemFiles files;
  return files;
}
