/*
 * Sorts paths by where they lie: on a drive root, in a trash or volume-information folder, or on a
 * kernel file system. The folder tests are pure text work on the first name below the drive's
 * root, so a path must be absolute and clean before it reaches them. The path-taking wrappers get
 * that form from the file system, while a search that already holds it calls SystemFolderAt
 * directly. ResolveTarget runs these checks once and keeps the answers in a Target.
 */
#include "discovery/PathClassify.h"

#include "discovery/NameMatch.h"
#include "platform/Drives.h"
#include "platform/FileListing.h"
#include "platform/Paths.h"

namespace {

// The result is a view into `absolute`, which must outlive it. If the drive's root is "/mnt/usb",
// "/mnt/usb/.Trash-1000/a" gives ".Trash-1000"; the root itself leaves nothing and gives false.
bool FirstName(std::u16string_view absolute, const DriveTable& drives, std::u16string_view& name) {
  const std::u16string_view root = drives.RootOf(absolute);
  if (root.empty()) return false;
  std::u16string_view rest = absolute.substr(root.size());
  // A root such as "/" already includes its separator, while "/mnt/usb" leaves one in front of the
  // rest.
  if (!rest.empty() && IsPathSeparator(rest.front())) rest.remove_prefix(1);
  size_t end = 0;
  while (end < rest.size() && !IsPathSeparator(rest[end])) ++end;
  name = rest.substr(0, end);
  return !name.empty();
}

bool IsRecycleName(std::u16string_view name) {
  if (EqualsFolded(name, u"RECYCLED") || EqualsFolded(name, u"Recycler") ||
      EqualsFolded(name, u"$RECYCLE.BIN") || EqualsFolded(name, u".Trash")) {
    return true;
  }
  // Per-user trash of the freedesktop convention: .Trash-<uid>.
  constexpr std::u16string_view kUserTrash = u".Trash-";
  // The bare prefix is refused here, because the digit loop below would accept an empty suffix.
  if (name.size() <= kUserTrash.size() ||
      !EqualsFolded(name.substr(0, kUserTrash.size()), kUserTrash)) {
    return false;
  }
  for (const char16_t unit : name.substr(kUserTrash.size())) {
    if (unit < u'0' || unit > u'9') return false;
  }
  return true;
}

bool IsVolumeInfoName(std::u16string_view name) {
  return EqualsFolded(name, u"System Volume Information") || EqualsFolded(name, u"lost+found");
}

// Links are resolved first, so a link leading into a trash folder is judged by its destination. A
// path without an absolute form counts as ordinary.
SystemFolder SystemFolderOf(std::u16string_view path, const DriveTable& drives,
                            const FileSystem& files) {
  std::u16string absolute;
  if (!files.AbsolutePath(path, absolute)) return SystemFolder::None;
  return SystemFolderAt(absolute, drives);
}

}  // namespace

void NormalisePath(std::u16string& path) {
  RemoveForbiddenCharacters(path);
  // Only one separator goes: "/music//" becomes "/music/". This comes after the removal above,
  // which may change what the last character is.
  if (path.size() > 1 && IsPathSeparator(path.back())) path.pop_back();
}

bool IsExistingFile(std::u16string_view path, const FileSystem& files) {
  const ItemKind kind = files.ItemKindOf(path);
  return kind == ItemKind::File || kind == ItemKind::Other;
}

bool IsDrive(std::u16string_view path, const DriveTable& drives, const FileSystem& files) {
  std::u16string absolute;
  return files.AbsolutePath(path, absolute) && drives.IsDriveRoot(absolute);
}

bool IsDrive(std::u16string_view path) { return IsDrive(path, SystemDrives()); }

bool FirstFolderName(std::u16string_view absolutePath, std::u16string& name,
                     const DriveTable& drives) {
  std::u16string clean;
  if (!CleanAbsolutePath(absolutePath, clean)) return false;
  std::u16string_view first;
  if (!FirstName(clean, drives, first)) return false;
  // Copies the name out, since `first` points into the local `clean`. On failure `name` keeps its
  // old value.
  name = first;
  return true;
}

bool FirstFolderName(std::u16string_view absolutePath, std::u16string& name) {
  return FirstFolderName(absolutePath, name, SystemDrives());
}

SystemFolder SystemFolderAt(std::u16string_view absolute, const DriveTable& drives) {
  std::u16string_view first;
  if (!FirstName(absolute, drives, first)) return SystemFolder::None;
  if (IsRecycleName(first)) return SystemFolder::RecycleBin;
  if (IsVolumeInfoName(first)) return SystemFolder::VolumeInfo;
  return SystemFolder::None;
}

bool IsRecycleBin(std::u16string_view path, const DriveTable& drives, const FileSystem& files) {
  return SystemFolderOf(path, drives, files) == SystemFolder::RecycleBin;
}

bool IsRecycleBin(std::u16string_view path) { return IsRecycleBin(path, SystemDrives()); }

bool IsVolumeInfoFolder(std::u16string_view path, const DriveTable& drives,
                        const FileSystem& files) {
  return SystemFolderOf(path, drives, files) == SystemFolder::VolumeInfo;
}

bool IsVolumeInfoFolder(std::u16string_view path) {
  return IsVolumeInfoFolder(path, SystemDrives());
}

// A path whose identity cannot be read gives false.
bool IsInKernelFileSystem(std::u16string_view path, const DriveTable& drives,
                          const FileSystem& files) {
  FolderId id;
  return files.IdentityOf(path, id) && drives.IsKernelFileSystem(id.device);
}

bool IsInKernelFileSystem(std::u16string_view path) {
  return IsInKernelFileSystem(path, SystemDrives());
}

bool ResolveTarget(std::u16string typed, Target& target, const DriveTable& drives,
                   const FileSystem& files) {
  // Clears what an earlier call left, so a refused path carries no old facts.
  target = Target{};
  // A path too long for the file system is refused rather than cut into another path.
  const bool fits = PathFitsSystem(typed);
  if (fits) NormalisePath(typed);
  // Stored before any refusal, so the caller still has the text when the result is false.
  target.typed = std::move(typed);
  if (!fits || target.typed.empty()) return false;
  target.folder = files.ItemKindOf(target.typed) == ItemKind::Folder;
  if (!target.folder && !IsExistingFile(target.typed, files)) return false;
  if (!files.AbsoluteText(target.typed, target.absolute)) target.absolute = target.typed;
  if (files.AbsolutePath(target.typed, target.resolved)) {
    target.drive = drives.IsDriveRoot(target.resolved);
    target.systemFolder = SystemFolderAt(target.resolved, drives);
  } else {
    // Not a failure: the drive and system-folder facts just keep their defaults.
    target.resolved.clear();
  }
  target.kernelFileSystem = IsInKernelFileSystem(target.typed, drives, files);
  return true;
}

bool ResolveTarget(std::u16string typed, Target& target) {
  return ResolveTarget(std::move(typed), target, SystemDrives());
}
