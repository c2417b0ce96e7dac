#pragma once
// The folder-menu entry as Linux file managers take it: a GNOME Files script and a KDE service
// menu, each starting the program in a terminal emulator on the clicked folder. The program's
// path is quoted so that no character in it can change what the script or the entry runs.
#include <string>
#include <string_view>

/// The GNOME Files script that starts the program in a terminal on each selected folder
/// (or on the open folder when nothing is selected).
std::string NautilusScript(std::string_view programPath);

/// The KDE service menu that starts the program in a terminal on the clicked folder; false
/// when the path cannot be written into a desktop entry (not UTF-8, or control characters
/// that the format has no escape for).
bool ServiceMenu(std::string_view programPath, std::string& entry);

/// `bytes` as one single-quoted shell word.
std::string ShellQuote(std::string_view bytes);

/// `text` as one quoted argument of a desktop entry's Exec key, before the string escapes.
std::string DesktopExecQuote(std::string_view text);

/// The string escapes of a desktop entry value (backslash, newline, tab, carriage return).
std::string DesktopStringEscape(std::string_view text);
