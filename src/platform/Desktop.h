#pragma once
// Where the user's desktop data lives and how files are put there: the pieces that the
// registry store and the folder-menu actions share.
#include <string>
#include <string_view>

/// The user's data folder: `xdgDataHome` when it is an absolute path, else
/// `home`/.local/share; empty when neither is usable. Null arguments count as unset.
std::string DataHome(const char* xdgDataHome, const char* home);

/// DataHome of this process's environment ($XDG_DATA_HOME, $HOME).
std::string DataHomeFromEnvironment();

/// The running program's own file path as bytes (/proc/self/exe); false when unknown.
bool OwnProgramPath(std::string& path);

/// Creates `folder` and any missing folders above it (mode 0700 for new ones); true when it
/// is a folder afterwards.
bool MakeFolders(const std::string& folder);

/// Replaces the file at `path` with `content` so that readers see the old or the new file,
/// never a part: a temporary file beside it is written, synced and renamed over it. `mode`
/// is the new file's permission bits.
bool WriteFileAtomically(const std::string& path, std::string_view content, unsigned mode);

/// WriteFileAtomically for the entry `name` of the open folder descriptor `folder`; a link
/// at `name` is replaced, never followed.
bool WriteFileAtomicallyAt(int folder, const std::string& name, std::string_view content,
                           unsigned mode);
