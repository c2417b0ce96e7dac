#include "platform/FileListing.h"

#include <cstring>

#include "platform/windows/ErrorText.h"
#include "platform/windows/SystemPath.h"
#include "platform/windows/WideText.h"
#include "platform/windows/WinApi.h"

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Symbolic links and junctions are links; other reparse points (deduplicated, cloud or
// compressed files) are the items themselves.
bool IsLinkTag(DWORD attributes, DWORD tag) {
  return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
         (tag == IO_REPARSE_TAG_SYMLINK || tag == IO_REPARSE_TAG_MOUNT_POINT);
}

ItemKind KindOfAttributes(DWORD attributes) {
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return ItemKind::Folder;
  if (attributes & FILE_ATTRIBUTE_DEVICE) return ItemKind::Other;
  return ItemKind::File;
}

// Why an item of these attributes is no file to check; empty for a file or a folder.
std::u16string ProblemOfAttributes(DWORD attributes) {
  if (attributes & FILE_ATTRIBUTE_DEVICE) return u"device, not a file";
  return {};
}

// The item's identity: the 128-bit file id where the file system has one (the 64-bit index of
// ReFS is not unique), else the 64-bit index.
FolderId IdOf(HANDLE item, const BY_HANDLE_FILE_INFORMATION& info) {
  FILE_ID_INFO full;
  if (GetFileInformationByHandleEx(item, FileIdInfo, &full, sizeof full)) {
    uint64_t low, high;
    std::memcpy(&low, full.FileId.Identifier, 8);
    std::memcpy(&high, full.FileId.Identifier + 8, 8);
    return {full.VolumeSerialNumber, low, high};
  }
  return {info.dwVolumeSerialNumber,
          (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow, 0};
}

// What the item at a system path is, links followed: the item that is opened is the target.
// `problem` gets why it cannot be looked up or is no file, `gone` whether nothing is there (a link
// that leads nowhere), `id` its identity.
ItemKind KindFollowingLinks(const std::wstring& system, bool isLink, std::u16string* problem,
                            bool* gone = nullptr, FolderId* id = nullptr) {
  HANDLE item = CreateFileW(system.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (item == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    const bool nothing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    if (problem) *problem = isLink && nothing ? u"dangling link" : ErrorText(error);
    if (gone) *gone = nothing;
    return ItemKind::Missing;
  }
  BY_HANDLE_FILE_INFORMATION info;
  ItemKind kind = ItemKind::Missing;
  if (GetFileInformationByHandle(item, &info)) {
    const bool disk = GetFileType(item) == FILE_TYPE_DISK;
    kind = disk ? KindOfAttributes(info.dwFileAttributes) : ItemKind::Other;
    if (problem)
      *problem = disk ? ProblemOfAttributes(info.dwFileAttributes) : u"device, not a file";
    if (id) *id = IdOf(item, info);
  } else if (problem) {
    *problem = ErrorText(GetLastError());
  }
  CloseHandle(item);
  return kind;
}

// The reparse tag of the item itself (not of a link's target), 0 for none.
bool OwnAttributes(const std::wstring& system, DWORD& attributes, DWORD& tag) {
  WIN32_FIND_DATAW data;
  // A lookup of the exact name (no wildcard in it, the "\\?\" form) reports the item itself.
  HANDLE find =
      FindFirstFileExW(system.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  attributes = data.dwFileAttributes;
  tag = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? data.dwReserved0 : 0;
  return true;
}

// One of the hidden system junctions Windows keeps for old programs ("My Music", "Application
// Data", ...): listing them is denied to everyone by design, and what they lead to is searched
// under its own name, so they are no folder that could not be searched.
bool IsCompatibilityJunction(std::u16string_view path) {
  std::wstring system;
  DWORD attributes = 0, tag = 0;
  constexpr DWORD kHiddenSystem = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  return SystemPath(path, system) && OwnAttributes(system, attributes, tag) &&
         tag == IO_REPARSE_TAG_MOUNT_POINT && (attributes & kHiddenSystem) == kHiddenSystem;
}

uint64_t Combine(DWORD high, DWORD low) { return (static_cast<uint64_t>(high) << 32) | low; }

}  // namespace

struct SystemListing::Open {
  HANDLE find = INVALID_HANDLE_VALUE;
  bool pending = false;  // `data` holds an item not yet handed out
  WIN32_FIND_DATAW data{};
  std::wstring folder;  // the folder's system path, for lookups of its items
};

SystemListing::SystemListing(std::u16string_view path) {
  std::wstring folder;
  if (!SystemPath(path, folder)) {
    problem_ = ErrorText(ERROR_INVALID_NAME);
    return;
  }
  std::u16string problem;
  const ItemKind kind = KindFollowingLinks(folder, false, &problem, nullptr, &id_);
  if (kind != ItemKind::Folder) {
    problem_ = kind == ItemKind::Missing ? problem : ErrorText(ERROR_DIRECTORY);
    return;
  }
  auto open = std::make_unique<Open>();
  if (folder.back() != L'\\') folder.push_back(L'\\');
  open->folder = folder;
  const std::wstring pattern = folder + L"*";
  // Names only, fetched in large batches: the listing is read once, start to end.
  open->find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &open->data,
                                FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (open->find == INVALID_HANDLE_VALUE) {
    // A drive's root has no "." or "..": when it is empty nothing matches at all.
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) {
      if (!(error == ERROR_ACCESS_DENIED && IsCompatibilityJunction(path))) {
        problem_ = ErrorText(error);
      }
      return;
    }
  } else {
    open->pending = true;
  }
  open_ = std::move(open);
}

SystemListing::~SystemListing() { Close(); }

void SystemListing::Close() {
  if (open_ && open_->find != INVALID_HANDLE_VALUE) FindClose(open_->find);
  open_.reset();
}

bool SystemListing::Next(ListingRecord& record) {
  if (!open_) return false;
  for (;;) {
    if (!open_->pending) {
      if (open_->find == INVALID_HANDLE_VALUE) return false;
      if (!FindNextFileW(open_->find, &open_->data)) {
        // A read error ends the listing too, after the items read so far; it is the folder's
        // problem, so the folder is not taken as searched.
        const DWORD error = GetLastError();
        if (error != ERROR_NO_MORE_FILES && problem_.empty()) problem_ = ErrorText(error);
        return false;
      }
    }
    open_->pending = false;
    const WIN32_FIND_DATAW& data = open_->data;
    const std::wstring_view name(data.cFileName);
    if (name == L"." || name == L"..") continue;
    record.name = TextOf(name);
    record.isLink = IsLinkTag(data.dwFileAttributes, data.dwReserved0);
    record.problem.clear();
    record.gone = false;
    if (record.isLink) {
      record.kind = KindFollowingLinks(open_->folder + std::wstring(name), true, &record.problem,
                                       &record.gone);
    } else {
      record.kind = KindOfAttributes(data.dwFileAttributes);
      record.problem = ProblemOfAttributes(data.dwFileAttributes);
    }
    // The listing already holds what Describe would look up; the items of a folder lie on its
    // own volume.
    record.created = Combine(data.ftCreationTime.dwHighDateTime, data.ftCreationTime.dwLowDateTime);
    record.size = static_cast<int64_t>(Combine(data.nFileSizeHigh, data.nFileSizeLow));
    record.device = id_.device;
    return true;
  }
}

bool SystemListing::Describe(ListingRecord& record) const {
  if (!open_) return false;
  if (!record.isLink) {
    if (record.kind == ItemKind::File) return true;
    if (record.problem.empty()) record.problem = u"not a regular file";
    return false;
  }
  // A link's record describes the link; the file it leads to is what gets checked.
  const std::wstring system = open_->folder + WideOf(record.name);
  HANDLE item = CreateFileW(system.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (item == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    record.problem = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                         ? u"dangling link"
                         : ErrorText(error);
    return false;
  }
  BY_HANDLE_FILE_INFORMATION info;
  const bool read = GetFileInformationByHandle(item, &info) != 0;
  const DWORD error = GetLastError();
  CloseHandle(item);
  if (!read) {
    record.problem = ErrorText(error);
    return false;
  }
  if (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) {
    record.problem = u"not a regular file";
    return false;
  }
  record.created = Combine(info.ftCreationTime.dwHighDateTime, info.ftCreationTime.dwLowDateTime);
  record.size = static_cast<int64_t>(Combine(info.nFileSizeHigh, info.nFileSizeLow));
  record.device = info.dwVolumeSerialNumber;
  return true;
}

ItemKind ItemKindOf(std::u16string_view path) {
  std::wstring system;
  if (!SystemPath(path, system)) return ItemKind::Missing;
  const DWORD attributes = GetFileAttributesW(system.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return ItemKind::Missing;
  if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return KindOfAttributes(attributes);
  return KindFollowingLinks(system, true, nullptr);
}

bool IdentityOf(std::u16string_view path, FolderId& id) {
  std::wstring system;
  return SystemPath(path, system) &&
         KindFollowingLinks(system, false, nullptr, nullptr, &id) != ItemKind::Missing;
}

bool IsSymbolicLink(std::u16string_view path) {
  std::wstring system;
  DWORD attributes = 0, tag = 0;
  return SystemPath(path, system) && OwnAttributes(system, attributes, tag) &&
         IsLinkTag(attributes, tag);
}

bool ItemExists(std::u16string_view path) {
  std::wstring system;
  return SystemPath(path, system) && GetFileAttributesW(system.c_str()) != INVALID_FILE_ATTRIBUTES;
}
