#pragma once
// The folder context-menu entry that runs this program on a clicked folder: a registry command
// kept up to date on every start, and the file-manager actions made from it.
#include <string>

class MessageBox;

/// What the registration works with; RegisterFolderMenu() takes them from the process.
struct FolderMenuSetup {
  bool desktopSession = false;  // DISPLAY or WAYLAND_DISPLAY set
  std::u16string programPath;   // the program's own file
  std::u16string dataHome;      // the user's data folder ($XDG_DATA_HOME); empty: none
  MessageBox* box = nullptr;    // null: the current message box
};

/// Creates or updates the folder-menu entry for this program and tells the user when it
/// changed something. In a desktop session only; every failure is silent.
void RegisterFolderMenu();
void RegisterFolderMenu(const FolderMenuSetup& setup);
