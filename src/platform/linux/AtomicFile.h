#pragma once
// Files replaced whole, and the folders they go into: what the registry store and the
// file-manager actions share.
#include <string>
#include <string_view>

/// Creates `folder` and any missing folders above it (mode 0700 for new ones); true when it
/// is a folder afterwards.
bool MakeFolders(std::u16string_view folder);

/// Replaces the file at `path` with `content` so that readers see the old or the new file,
/// never a part: a temporary file beside it is written, synced and renamed over it. `mode`
/// is the new file's permission bits.
bool WriteFileAtomically(std::u16string_view path, std::string_view content, unsigned mode);

/// WriteFileAtomically for the entry `name` of the open folder descriptor `folder`; a link
/// at `name` is replaced, never followed.
bool WriteFileAtomicallyAt(int folder, const std::string& name, std::string_view content,
                           unsigned mode);
