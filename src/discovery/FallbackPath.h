#pragma once
// Where the bad-file list goes when it cannot be created in the scanned folder.
#include <string>

#include "platform/FileListing.h"

/// An absolute path in the temporary folder (see TemporaryFolder) that nothing occupies:
/// TEMP_BadFiles.txt, else the first free one of TEMP_BadFiles-0.txt, -1, ... . A name is taken
/// by any item, a folder too, and by a symbolic link even when it leads nowhere. Creates
/// nothing. Empty text only when every name is taken.
std::u16string FallbackBadListPath(const FileSystem& files = SystemFileSystem());
