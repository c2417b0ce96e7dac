/*
 * Turns a path as the program holds it into an absolute one, then into the prefixed form for the
 * file calls. SystemPath passes prefixed and device paths straight through and sends the rest to
 * FullPathText, which unifies separators, completes a relative path from a current folder, and has
 * SplitRoot and Resolve cut off the root and fold the dots. Nothing checks that the path exists,
 * and the output arguments are written only on success.
 */
#include "platform/windows/SystemPath.h"

#include <vector>

#include "platform/windows/WideText.h"
#include "platform/windows/WinApi.h"

namespace {

constexpr std::u16string_view kVerbatim = u"\\\\?\\";
constexpr std::u16string_view kVerbatimShare = u"\\\\?\\UNC\\";
constexpr std::u16string_view kDevice = u"\\\\.\\";

bool IsLetter(char16_t unit) {
  return (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z');
}

bool StartsWithDrive(std::u16string_view path) {
  return path.size() >= 2 && IsLetter(path[0]) && path[1] == u':';
}

// Text from a Windows call that fills a buffer and returns the length it needs when the buffer
// is too small.
template <class Call>
bool GrowingCall(Call call, std::u16string& out) {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = call(static_cast<DWORD>(buffer.size()), buffer.data());
    if (n == 0) return false;
    // On success the count leaves out the terminating NUL, while a buffer that is too small yields
    // a size that includes it, so a count equal to the size still means another round.
    if (n < buffer.size()) {
      out = TextOf(std::wstring_view(buffer.data(), n));
      return true;
    }
    // Asked again in a loop, because the folder may have changed to a longer one between two
    // calls.
    buffer.resize(n + 1);
  }
}

bool CurrentFolderText(std::u16string& folder) {
  return GrowingCall([](DWORD size, wchar_t* data) { return GetCurrentDirectoryW(size, data); },
                     folder);
}

// The current folder of drive `letter` ("X:\" when it has none of its own).
bool DriveFolderText(char16_t letter, std::u16string& folder) {
  // Without a backslash after the colon the call gives the drive's current folder; "X:\" would
  // give its root.
  const wchar_t drive[] = {static_cast<wchar_t>(letter), L':', 0};
  return GrowingCall(
      [&drive](DWORD size, wchar_t* data) { return GetFullPathNameW(drive, size, data, nullptr); },
      folder);
}

// Splits an absolute path (separators already '\') into its root ("X:" or "\\server\share")
// and the rest. False when it is not absolute or a share lacks its name.
bool SplitRoot(std::u16string_view path, std::u16string_view& root, std::u16string_view& rest) {
  // Any third character but '\' makes the path relative to the drive, so "X:name" is refused here
  // and FullPathText completes it.
  if (StartsWithDrive(path) && (path.size() == 2 || path[2] == u'\\')) {
    root = path.substr(0, 2);
    rest = path.substr(2);
    return true;
  }
  if (path.size() >= 2 && path[0] == u'\\' && path[1] == u'\\') {
    const size_t server = path.find(u'\\', 2);
    if (server == std::u16string_view::npos || server == 2) return false;
    size_t share = path.find(u'\\', server + 1);
    if (share == std::u16string_view::npos) share = path.size();
    if (share == server + 1) return false;
    // For "\\srv\data\x" the root is "\\srv\data" and the rest is "\x".
    root = path.substr(0, share);
    rest = path.substr(share);
    return true;
  }
  return false;
}

std::u16string Resolve(std::u16string_view root, std::u16string_view rest) {
  std::vector<std::u16string_view> names;
  while (!rest.empty()) {
    const size_t cut = rest.find(u'\\');
    const std::u16string_view name = rest.substr(0, cut);
    rest.remove_prefix(cut == std::u16string_view::npos ? rest.size() : cut + 1);
    if (name.empty() || name == u".") continue;
    if (name == u"..") {
      // At the root ".." has nothing to drop and is ignored: "X:" with "\a\..\..\b" gives "X:\b".
      if (!names.empty()) names.pop_back();
      continue;
    }
    names.push_back(name);
  }
  std::u16string full(root);
  full.push_back(u'\\');
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) full.push_back(u'\\');
    full.append(names[i]);
  }
  return full;
}

}  // namespace

std::u16string WithoutVerbatimPrefix(std::u16string_view path) {
  // The share prefix begins with the shorter one, so it is tested first; otherwise
  // "\\?\UNC\srv\data" would become "UNC\srv\data".
  if (path.starts_with(kVerbatimShare)) {
    return u"\\\\" + std::u16string(path.substr(kVerbatimShare.size()));
  }
  if (path.starts_with(kVerbatim)) return std::u16string(path.substr(kVerbatim.size()));
  return std::u16string(path);
}

bool FullPathText(std::u16string_view path, std::u16string& full) {
  if (path.empty() || path.find(u'\0') != std::u16string_view::npos) return false;
  std::u16string text = WithoutVerbatimPrefix(path);
  for (char16_t& unit : text) {
    if (unit == u'/') unit = u'\\';
  }
  std::u16string_view root, rest;
  if (SplitRoot(text, root, rest)) {
    full = Resolve(root, rest);
    return true;
  }
  // A share without its server or its name names nothing.
  if (text.size() >= 2 && text[0] == u'\\' && text[1] == u'\\') return false;
  std::u16string base;
  std::u16string_view relative = text;
  if (StartsWithDrive(text)) {
    // "X:name": relative to drive X's own current folder.
    if (!DriveFolderText(text[0], base)) return false;
    relative.remove_prefix(2);
  } else if (text[0] == u'\\') {
    // "\name": from the root of the current folder's drive.
    std::u16string current;
    if (!CurrentFolderText(current) || !SplitRoot(current, root, rest)) return false;
    // Copied into base, since root is a view into current, which ends with this block.
    base = root;
  } else if (!CurrentFolderText(base)) {
    return false;
  }
  // A doubled separator, as from "X:\" and "name", does no harm: Resolve skips empty names.
  const std::u16string joined = base + u"\\" + std::u16string(relative);
  if (!SplitRoot(joined, root, rest)) return false;
  full = Resolve(root, rest);
  return true;
}

bool SystemPath(std::u16string_view path, std::wstring& system) {
  // Checked here as well, since the branch below returns without reaching FullPathText.
  if (path.find(u'\0') != std::u16string_view::npos) return false;
  if (path.starts_with(kVerbatim) || path.starts_with(kDevice)) {
    system = WideOf(path);
    return true;
  }
  std::u16string full;
  if (!FullPathText(path, full)) return false;
  if (full.starts_with(u"\\\\")) {
    system = WideOf(kVerbatimShare) + WideOf(std::u16string_view(full).substr(2));
  } else {
    system = WideOf(kVerbatim) + WideOf(full);
  }
  return true;
}
