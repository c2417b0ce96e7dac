#pragma once
// Paths as the Windows file calls take them. Every call gets the full path with the "\\?\"
// prefix: no 260-character limit, and no name changed on the way (Windows otherwise drops
// trailing dots and blanks and turns names such as CON into devices), so every item a listing
// yields can be named again exactly.
#include <string>
#include <string_view>

/// The absolute form of `path` in the program's text: "X:\..." or "\\server\share\...", with
/// '/' turned into '\' and "." and ".." resolved as text (names are never changed otherwise). A
/// relative path is taken from the current folder, "\..." from the current drive's root, "X:..."
/// from drive X's current folder; a bare drive "X:" is its root. A path in the "\\?\" form loses
/// its prefix. False for empty text, a NUL, a share without its name, or when the current folder
/// cannot be had.
bool FullPathText(std::u16string_view path, std::u16string& full);

/// The form the file calls take: FullPathText with the prefix "\\?\" ("\\?\UNC\" for a share).
/// A path already in the "\\?\" or "\\.\" form is taken exactly as it is. False as FullPathText.
bool SystemPath(std::u16string_view path, std::wstring& system);

/// The program's text for a path the system returned in the "\\?\" form.
std::u16string WithoutVerbatimPrefix(std::u16string_view path);
