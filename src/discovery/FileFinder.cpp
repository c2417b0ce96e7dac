#include "discovery/FileFinder.h"

#include <algorithm>
#include <functional>
#include <unordered_set>

#include "discovery/NameMatch.h"
#include "discovery/PathClassify.h"
#include "platform/Drives.h"
#include "platform/Paths.h"

namespace {

constexpr size_t kInitialRoom = 50;

std::u16string_view ExtensionOf(std::u16string_view text) {
  const size_t dot = text.rfind(u'.');
  return dot == std::u16string_view::npos ? std::u16string_view() : text.substr(dot + 1);
}

bool Before(SortKind kind, const FileEntry& a, const FileEntry& b) {
  switch (kind) {
    case SortByName: return CompareNames(a.path, b.path) < 0;
    case SortByExtension: {
      const int byExtension = CompareFolded(ExtensionOf(a.path), ExtensionOf(b.path));
      return byExtension != 0 ? byExtension < 0 : CompareNames(a.path, b.path) < 0;
    }
    case SortByCreated: return a.created < b.created;
    case SortBySize: return a.size < b.size;
    case SortNone: break;
  }
  return false;
}

void UpperCaseAscii(std::u16string& text) {
  for (char16_t& unit : text) {
    if (unit >= u'a' && unit <= u'z') unit = static_cast<char16_t>(unit - (u'a' - u'A'));
  }
}

struct FolderIdHash {
  size_t operator()(const FolderId& id) const {
    return std::hash<uint64_t>()((id.inode ^ id.inodeHigh) * 0x9E3779B97F4A7C15ull ^ id.device);
  }
};

}  // namespace

struct FileFinder::SearchRun {
  SortKind sortKind;
  bool upperCase;
  std::u16string_view pattern;
  std::unordered_set<FolderId, FolderIdHash> entered;
};

void SortEntries(std::vector<FileEntry>& entries, size_t first, SortKind kind) {
  if (kind == SortNone || first >= entries.size() || entries.size() - first < 2) return;
  std::stable_sort(entries.begin() + static_cast<std::ptrdiff_t>(first), entries.end(),
                   [kind](const FileEntry& a, const FileEntry& b) { return Before(kind, a, b); });
}

FileFinder::FileFinder() : FileFinder(SystemDrives()) {}

FileFinder::FileFinder(const DriveTable& drives, const FileSystem& files)
    : drives_(drives), files_(files) {
  entries_.reserve(kInitialRoom);
}

bool FileFinder::Accept(const ListingRecord&) { return true; }

namespace {

// The absolute text of a path given to the list; the path itself when it has none.
std::u16string AbsoluteTextOf(const FileSystem& files, std::u16string_view path) {
  std::u16string absolute;
  return files.AbsoluteText(path, absolute) ? absolute : std::u16string(path);
}

}  // namespace

bool FileFinder::Search(SortKind sortKind, bool upperCase, std::u16string_view folder,
                        std::u16string_view pattern) {
  Place place{std::u16string(folder), AbsoluteTextOf(files_, folder), {}};
  if (!files_.AbsolutePath(place.path, place.resolved)) place.resolved.clear();
  SearchRun run{sortKind, upperCase, pattern, {}};
  SearchFolder(run, place);
  return true;
}

bool FileFinder::Search(SortKind sortKind, bool upperCase, const Target& folder,
                        std::u16string_view pattern) {
  SearchRun run{sortKind, upperCase, pattern, {}};
  SearchFolder(run, {folder.typed, folder.absolute, folder.resolved});
  return true;
}

void FileFinder::SearchFolder(SearchRun& run, const Place& place) {
  const std::u16string& folder = place.path;
  Entering(folder);
  const std::unique_ptr<FolderListing> opened = files_.OpenFolder(folder);
  FolderListing& listing = *opened;
  // The kernel's own file systems hold no audio, however a link leads there.
  if (drives_.IsKernelFileSystem(listing.Id().device)) return;
  if (!listing.Ok()) {
    folderProblems_.push_back({folder, listing.Problem(), place.absolute});
    return;
  }
  if (listing.Id().Known() && !run.entered.insert(listing.Id()).second) return;

  // One listing pass gives both the sub-folders and the matching items; the items are listed
  // after the sub-folders' lists, as if the folder had been listed a second time.
  std::vector<ListingRecord> folders;
  std::vector<ListingRecord> files;
  ListingRecord record;
  while (listing.Next(record)) {
    if (record.kind == ItemKind::Folder) {
      folders.push_back(record);
    } else if (MatchesPattern(record.name, run.pattern)) {
      // Whatever else carries the name is listed too, with why it cannot be checked.
      if (record.kind == ItemKind::File && listing.Describe(record) &&
          drives_.IsKernelFileSystem(record.device)) {
        record.problem = u"kernel file, not audio";
      }
      files.push_back(record);
    } else if (record.kind == ItemKind::Missing && !record.gone) {
      // What cannot be looked up may be a folder (a link into a place this user may not enter,
      // a failing disk): it is reported, never dropped.
      folderProblems_.push_back(
          {JoinPath(folder, record.name), record.problem, JoinPath(place.absolute, record.name)});
    }
  }
  // Closed before going deeper, so one descriptor is open however deep the tree.
  listing.Close();
  if (!listing.Problem().empty()) {
    folderProblems_.push_back({folder, listing.Problem(), place.absolute});
  }

  std::stable_sort(folders.begin(), folders.end(),
                   [](const ListingRecord& a, const ListingRecord& b) {
                     return CompareNames(a.name, b.name) < 0;
                   });
  for (const ListingRecord& child : folders) {
    Place sub{JoinPath(folder, child.name), JoinPath(place.absolute, child.name), {}};
    // A real sub-folder's resolved form follows from its parent's; a link needs resolving.
    if (child.isLink || place.resolved.empty()) {
      if (!files_.AbsolutePath(sub.path, sub.resolved)) sub.resolved.clear();
    } else {
      sub.resolved = JoinPath(place.resolved, child.name);
    }
    if (!sub.resolved.empty() && SystemFolderAt(sub.resolved, drives_) != SystemFolder::None) {
      continue;
    }
    SearchFolder(run, sub);
  }

  const size_t first = entries_.size();
  for (ListingRecord& file : files) {
    if (!Accept(file)) continue;
    FileEntry entry{JoinPath(folder, file.name), file.created, file.size, std::move(file.problem),
                    JoinPath(place.absolute, file.name)};
    if (run.upperCase) UpperCaseAscii(entry.path);
    entries_.push_back(std::move(entry));
  }
  SortEntries(entries_, first, run.sortKind);
}

void FileFinder::AddFile(std::u16string_view path) {
  entries_.push_back({std::u16string(path), 0, 0, {}, AbsoluteTextOf(files_, path)});
}

void FileFinder::AddFile(const Target& file) {
  entries_.push_back({file.typed, 0, 0, {}, file.absolute});
}

const char16_t* FileFinder::PathAt(uint32_t i) const {
  return i < entries_.size() ? entries_[i].path.c_str() : nullptr;
}

const FileEntry* FileFinder::EntryAt(uint32_t i) const {
  return i < entries_.size() ? &entries_[i] : nullptr;
}
