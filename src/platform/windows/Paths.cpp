#include "platform/Paths.h"

#include <vector>

#include "platform/CodePoint.h"
#include "platform/Utf.h"
#include "platform/windows/SystemPath.h"
#include "platform/windows/WideText.h"
#include "platform/windows/WinApi.h"

namespace {

// The longest path the "\\?\" form takes, in UTF-16 units, less its prefix.
constexpr size_t kLongestPath = 32767 - 8;

size_t LastSeparator(std::u16string_view path) { return path.find_last_of(u"\\/"); }

// The final path of an existing item, links and junctions followed, in the program's text.
bool FinalPath(std::u16string_view path, std::u16string& final) {
  std::wstring system;
  if (!SystemPath(path, system)) return false;
  HANDLE item =
      CreateFileW(system.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (item == INVALID_HANDLE_VALUE) return false;
  std::vector<wchar_t> buffer(MAX_PATH);
  DWORD n = GetFinalPathNameByHandleW(item, buffer.data(), static_cast<DWORD>(buffer.size()),
                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (n >= buffer.size()) {
    buffer.resize(n + 1);
    n = GetFinalPathNameByHandleW(item, buffer.data(), static_cast<DWORD>(buffer.size()),
                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  }
  CloseHandle(item);
  if (n == 0 || n >= buffer.size()) return false;
  final = WithoutVerbatimPrefix(TextOf(std::wstring_view(buffer.data(), n)));
  return true;
}

}  // namespace

char16_t PathSeparator() { return u'\\'; }

bool IsPathSeparator(char16_t unit) { return unit == u'\\' || unit == u'/'; }

void RemoveForbiddenCharacters(std::u16string& path) {
  constexpr std::u16string_view kForbidden = u"\n\r\"*<>?|";
  const size_t keep = path.starts_with(u"\\\\?\\") ? 4 : 0;
  std::u16string kept = path.substr(0, keep);
  for (size_t i = keep; i < path.size(); ++i) {
    if (kForbidden.find(path[i]) == std::u16string_view::npos) kept.push_back(path[i]);
  }
  path = std::move(kept);
}

std::u16string JoinPath(std::u16string_view folder, std::u16string_view name) {
  std::u16string path;
  path.reserve(folder.size() + 1 + name.size());
  path = folder;
  if (path.empty() || !IsPathSeparator(path.back())) path.push_back(u'\\');
  path += name;
  return path;
}

std::u16string_view ParentFolder(std::u16string_view path) {
  // "C:\a.wv" is in "C:", the name the drive's root goes by when a path is cut at its last
  // separator; JoinPath puts the separator back.
  const size_t cut = LastSeparator(path);
  if (cut == std::u16string_view::npos) return {};
  return cut == 0 ? path.substr(0, 1) : path.substr(0, cut);
}

std::u16string_view ItemName(std::u16string_view path) {
  const size_t cut = LastSeparator(path);
  return cut == std::u16string_view::npos ? path : path.substr(cut + 1);
}

bool CleanAbsolutePath(std::u16string_view path, std::u16string& clean) {
  const bool drive = path.size() >= 3 && path[1] == u':' && IsPathSeparator(path[2]);
  const bool share = path.size() >= 2 && IsPathSeparator(path[0]) && IsPathSeparator(path[1]);
  if (!drive && !share) return false;
  return FullPathText(path, clean);
}

bool CanonicalPath(std::u16string_view path, std::u16string& canonical) {
  return FinalPath(path, canonical);
}

// Windows resolves ".." as text, links or not: the text form is the one the system itself takes.
bool AbsoluteText(std::u16string_view path, std::u16string& absolute) {
  return FullPathText(path, absolute);
}

// Windows names ignore letter case (A-Z at least; the disk decides the rest).
bool SameFolderPath(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto fold = [](char16_t unit) {
      return (unit >= u'A' && unit <= u'Z') ? static_cast<char16_t>(unit - u'A' + u'a') : unit;
    };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

bool AbsolutePath(std::u16string_view path, std::u16string& absolute) {
  if (FinalPath(path, absolute)) return true;
  return FullPathText(path, absolute);
}

bool CurrentFolder(std::u16string& path) {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (n == 0) return false;
    if (n < buffer.size()) {
      path = TextOf(std::wstring_view(buffer.data(), n));
      return true;
    }
    buffer.resize(n + 1);
  }
}

bool PathFitsSystem(std::u16string_view path) { return path.size() < kLongestPath; }

std::u16string TemporaryFolder() {
  wchar_t buffer[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
  if (n == 0 || n > MAX_PATH) return u".";
  std::u16string folder = TextOf(std::wstring_view(buffer, n));
  // The system gives it with a trailing backslash.
  if (folder.size() > 1 && IsPathSeparator(folder.back())) folder.pop_back();
  return folder;
}

std::string PathBytes(std::u16string_view path) {
  // UTF-8, and a lone surrogate (possible in a Windows name) in its three-byte form, so the
  // line still names that file exactly.
  std::string bytes;
  bytes.reserve(path.size());
  for (const char32_t ch : CodePoints(path)) AppendUtf8(bytes, ch);
  return bytes;
}
