#include "discovery/PathClassify.h"

#include <vector>

#include "discovery/NameMatch.h"
#include "platform/FileListing.h"
#include "platform/MountTable.h"
#include "platform/ProcessEnv.h"
#include "support/text/Utf.h"

namespace {

// "/" followed by the components of an absolute path, with "", "." and ".." resolved as text;
// ".." at the root stays at the root.
std::string CleanAbsolute(std::string_view path) {
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    const size_t end = path.find('/');
    const std::string_view part = path.substr(0, end);
    path.remove_prefix(end == std::string_view::npos ? path.size() : end + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  if (parts.empty()) return "/";
  std::string out;
  for (const std::string_view part : parts) {
    out.push_back('/');
    out.append(part);
  }
  return out;
}

bool FirstFolderBytes(std::string_view absolute, const MountTable& mounts, std::string_view& name) {
  const std::string_view mount = mounts.Containing(absolute);
  if (mount.empty()) return false;
  std::string_view rest = absolute.substr(mount.size());
  if (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  name = rest.substr(0, rest.find('/'));
  return !name.empty();
}

bool IsRecycleName(std::u16string_view name) {
  if (EqualsFolded(name, u"RECYCLED") || EqualsFolded(name, u"Recycler") ||
      EqualsFolded(name, u"$RECYCLE.BIN") || EqualsFolded(name, u".Trash")) {
    return true;
  }
  // Per-user trash of the freedesktop convention: .Trash-<uid>.
  constexpr std::u16string_view kUserTrash = u".Trash-";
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

SystemFolder SystemFolderOf(std::u16string_view path, const MountTable& mounts) {
  std::string absolute;
  if (!AbsoluteBytes(EncodeBytes(path), absolute)) return SystemFolder::None;
  return SystemFolderAt(absolute, mounts);
}

}  // namespace

void NormalisePath(std::u16string& path) {
  if (path.size() > 1 && path.back() == u'/') path.pop_back();
}

bool IsExistingFile(std::u16string_view path) {
  const ItemKind kind = ItemKindOf(EncodeBytes(path));
  return kind == ItemKind::File || kind == ItemKind::Other;
}

bool AbsoluteBytes(std::string_view path, std::string& absolute) {
  if (path.empty() || path.find('\0') != std::string_view::npos) return false;
  const std::string text(path);
  if (CanonicalPath(text, absolute)) return true;
  if (path.front() == '/') {
    absolute = CleanAbsolute(path);
    return true;
  }
  std::string current;
  if (!CurrentFolder(current)) return false;
  current.push_back('/');
  current.append(path);
  absolute = CleanAbsolute(current);
  return true;
}

bool AbsolutePath(std::u16string_view path, std::u16string& absolute) {
  std::string bytes;
  if (!AbsoluteBytes(EncodeBytes(path), bytes)) return false;
  absolute = DecodeBytes(bytes);
  return true;
}

bool IsDrive(std::u16string_view path, const MountTable& mounts) {
  std::string absolute;
  return AbsoluteBytes(EncodeBytes(path), absolute) && mounts.IsMountPoint(absolute);
}

bool IsDrive(std::u16string_view path) { return IsDrive(path, MountTable::System()); }

bool FirstFolderName(std::u16string_view absolutePath, std::u16string& name,
                     const MountTable& mounts) {
  const std::string bytes = EncodeBytes(absolutePath);
  if (bytes.empty() || bytes.front() != '/') return false;
  const std::string clean = CleanAbsolute(bytes);
  std::string_view first;
  if (!FirstFolderBytes(clean, mounts, first)) return false;
  name = DecodeBytes(first);
  return true;
}

bool FirstFolderName(std::u16string_view absolutePath, std::u16string& name) {
  return FirstFolderName(absolutePath, name, MountTable::System());
}

SystemFolder SystemFolderAt(std::string_view absolute, const MountTable& mounts) {
  std::string_view first;
  if (!FirstFolderBytes(absolute, mounts, first)) return SystemFolder::None;
  const std::u16string name = DecodeBytes(first);
  if (IsRecycleName(name)) return SystemFolder::RecycleBin;
  if (IsVolumeInfoName(name)) return SystemFolder::VolumeInfo;
  return SystemFolder::None;
}

bool IsRecycleBin(std::u16string_view path, const MountTable& mounts) {
  return SystemFolderOf(path, mounts) == SystemFolder::RecycleBin;
}

bool IsRecycleBin(std::u16string_view path) { return IsRecycleBin(path, MountTable::System()); }

bool IsVolumeInfoFolder(std::u16string_view path, const MountTable& mounts) {
  return SystemFolderOf(path, mounts) == SystemFolder::VolumeInfo;
}

bool IsVolumeInfoFolder(std::u16string_view path) {
  return IsVolumeInfoFolder(path, MountTable::System());
}
