#pragma once
// The folder context-menu entry that runs this program on a clicked folder: a registry command
// kept up to date on every start, and the file-manager actions made from it.
#include <string>
#include <string_view>

class MessageBox;

/// What the registration works with; RegisterFolderMenu() takes them from the process.
struct FolderMenuSetup {
  bool desktopSession = false;  // DISPLAY or WAYLAND_DISPLAY set
  std::string programPath;      // the program's own file, as bytes
  std::string dataHome;         // the user's data folder ($XDG_DATA_HOME); empty: none
  MessageBox* box = nullptr;    // null: the current message box
};

/// Creates or updates the folder-menu entry for this program and tells the user when it
/// changed something. In a desktop session only; every failure is silent.
void RegisterFolderMenu();
void RegisterFolderMenu(const FolderMenuSetup& setup);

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
