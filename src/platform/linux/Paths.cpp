/*
 * Does the program's path work for Linux: callers pass UTF-16, which is encoded to the file
 * system's bytes for kernel calls and decoded again for results. The ways to an absolute path
 * differ in what they ask of the file system. CleanAbsolutePath works on the text alone,
 * CanonicalPath needs an existing item and resolves its links, and AbsolutePath tries that first
 * and falls back to the text. AbsoluteText keeps links in the path and looks at the disk just to
 * decide what a ".." may remove.
 */
#include "platform/Paths.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/Utf.h"
#include "platform/linux/PathAt.h"

namespace {

// A path with a NUL in it would reach the kernel cut short, naming another item.
bool HasNul(std::string_view path) { return path.find('\0') != std::string_view::npos; }

// "/" followed by the components of an absolute path, with "", "." and ".." resolved as text;
// ".." at the root stays at the root.
std::string CleanAbsolute(std::string_view path) {
  // Views into path, used as a stack: /a/./b//../c pushes a and b, drops b at "..", then pushes c
  // and gives /a/c.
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

bool CurrentFolderBytes(std::string& path) {
  // With a null buffer and size 0, getcwd allocates as much as the path needs; the result belongs
  // to us and is released with free.
  std::unique_ptr<char, void (*)(void*)> cwd(::getcwd(nullptr, 0), ::free);
  if (!cwd) return false;
  path = cwd.get();
  return true;
}

bool CanonicalBytes(const std::string& path, std::string& canonical) {
  if (HasNul(path)) return false;
  // realpath allocates the result itself, so no length limit of ours can cut it.
  std::unique_ptr<char, void (*)(void*)> resolved(::realpath(path.c_str(), nullptr), ::free);
  // Also the way out for an item that does not exist; canonical is then unchanged.
  if (!resolved) return false;
  canonical.assign(resolved.get());
  return true;
}

// Looks at the item itself instead of following it, and through PathAt also takes paths longer
// than one call allows. An item that cannot be looked at counts as no link.
bool IsLinkBytes(const std::string& path) {
  const PathAt at(path);
  struct stat st;
  return at.Ok() && ::fstatat(at.Folder(), at.Name(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISLNK(st.st_mode);
}

// Joins the names as they are, so a ".." kept by AbsoluteText stays in the result.
std::string JoinNames(const std::vector<std::string_view>& names) {
  if (names.empty()) return "/";
  std::string out;
  for (const std::string_view name : names) {
    out.push_back('/');
    out.append(name);
  }
  return out;
}

}  // namespace

char16_t PathSeparator() { return u'/'; }

bool IsPathSeparator(char16_t unit) { return unit == u'/'; }

// Every character but NUL can be in a Linux name, and NUL cannot reach the program's text.
void RemoveForbiddenCharacters(std::u16string&) {}

std::u16string JoinPath(std::u16string_view folder, std::u16string_view name) {
  std::u16string path;
  path.reserve(folder.size() + 1 + name.size());
  path = folder;
  // No second slash after the root: "/" and "a" give "/a". An empty folder also gives "/a".
  if (path.empty() || path.back() != u'/') path.push_back(u'/');
  path += name;
  return path;
}

std::u16string_view ParentFolder(std::u16string_view path) {
  const size_t cut = path.rfind(u'/');
  if (cut == std::u16string_view::npos) return {};
  // The root keeps its slash: the parent of /music is "/", that of /music/a is /music. The result
  // is a view into path and lives no longer than its text.
  return cut == 0 ? path.substr(0, 1) : path.substr(0, cut);
}

std::u16string_view ItemName(std::u16string_view path) {
  const size_t cut = path.rfind(u'/');
  return cut == std::u16string_view::npos ? path : path.substr(cut + 1);
}

bool CleanAbsolutePath(std::u16string_view path, std::u16string& clean) {
  if (path.empty() || path.front() != u'/') return false;
  clean = DecodeBytes(CleanAbsolute(EncodeBytes(path)));
  return true;
}

bool CanonicalPath(std::u16string_view path, std::u16string& canonical) {
  std::string bytes;
  if (!CanonicalBytes(EncodeBytes(path), bytes)) return false;
  canonical = DecodeBytes(bytes);
  return true;
}

bool AbsolutePath(std::u16string_view path, std::u16string& absolute) {
  const std::string bytes = EncodeBytes(path);
  if (bytes.empty() || HasNul(bytes)) return false;
  std::string result;
  // realpath fails for an item not there yet, such as an output file; its path is then cleaned as
  // text, with a relative one put behind the current folder first.
  if (!CanonicalBytes(bytes, result)) {
    if (bytes.front() == '/') {
      result = CleanAbsolute(bytes);
    } else {
      std::string current;
      if (!CurrentFolderBytes(current)) return false;
      current.push_back('/');
      current.append(bytes);
      result = CleanAbsolute(current);
    }
  }
  absolute = DecodeBytes(result);
  return true;
}

bool AbsoluteText(std::u16string_view path, std::u16string& absolute) {
  const std::string bytes = EncodeBytes(path);
  if (bytes.empty() || HasNul(bytes)) return false;
  std::string current;
  if (bytes.front() != '/' && !CurrentFolderBytes(current)) return false;
  // Views into bytes and current, so both must stay unchanged until JoinNames has copied them.
  std::vector<std::string_view> names;
  // The first `physical` names are the current folder's: folders themselves, never links.
  size_t physical = 0;
  auto add = [&](std::string_view rest, bool fromCurrent) {
    while (!rest.empty()) {
      const size_t end = rest.find('/');
      const std::string_view name = rest.substr(0, end);
      rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
      if (name.empty() || name == ".") continue;
      if (name != "..") {
        names.push_back(name);
        if (fromCurrent) physical = names.size();
      } else if (names.empty()) {
        // ".." of the root is the root.
      } else if (names.back() == ".." ||
                 (names.size() > physical && IsLinkBytes(JoinNames(names)))) {
        // After a link, ".." leads above the link's target, which only the file system knows.
        names.push_back(name);
      } else {
        names.pop_back();
        // Names added after this are no longer the current folder's. From /home/u, the path
        // ../x/.. drops u and lowers physical from 2 to 1, so x is checked for being a link; with
        // physical still 2 it would be skipped.
        physical = std::min(physical, names.size());
      }
    }
  };
  // The current folder goes first, as the start the relative names build on. For an absolute path
  // it is empty and physical stays 0.
  add(current, true);
  add(bytes, false);
  absolute = DecodeBytes(JoinNames(names));
  return true;
}

bool SameFolderPath(std::u16string_view a, std::u16string_view b) { return a == b; }

bool CurrentFolder(std::u16string& path) {
  std::string bytes;
  if (!CurrentFolderBytes(bytes)) return false;
  path = DecodeBytes(bytes);
  return true;
}

// Counts encoded bytes, not UTF-16 units; PATH_MAX includes the closing NUL, hence less than.
bool PathFitsSystem(std::u16string_view path) { return EncodeBytes(path).size() < PATH_MAX; }

std::u16string TemporaryFolder() {
  const char* value = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  return DecodeBytes(value != nullptr && value[0] != 0 ? value : "/tmp");
}

std::string PathBytes(std::u16string_view path) { return EncodeBytes(path); }
