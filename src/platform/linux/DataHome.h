#pragma once
// Where the user's desktop data lives ($XDG_DATA_HOME): the registry store and the
// file-manager actions are kept below it.
#include <string>

/// The user's data folder: `xdgDataHome` when it is an absolute path, else
/// `home`/.local/share; empty when neither is usable. Null arguments count as unset.
std::string DataHome(const char* xdgDataHome, const char* home);

/// DataHome of this process's environment ($XDG_DATA_HOME, $HOME).
std::string DataHomeFromEnvironment();
