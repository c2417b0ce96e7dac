#pragma once
// The file manager's side of the folder-menu entry: what makes a click on a folder run the
// program, beside the registry command itself.
#include <string>
#include <string_view>

/// The folder that holds this user's desktop data (the registry store and the file-manager
/// actions); empty when there is none.
std::u16string UserDataFolder();

/// Writes the file-manager actions below `dataHome` that start `programPath` in a terminal on
/// a clicked folder; true when they are in place. An action that cannot name the program is
/// removed rather than left to start an earlier one.
bool WriteFolderMenuActions(std::u16string_view dataHome, std::u16string_view programPath);

/// The text of the box that tells the user the entry was made (`created`) or changed, in the
/// words of this system's file manager.
std::u16string_view FolderMenuMessage(bool created);
