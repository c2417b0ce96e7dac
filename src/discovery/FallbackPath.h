#pragma once
// Where the bad-file list goes when it cannot be created in the scanned folder.
#include <string>

/// A path in the temporary folder ($TMPDIR when set and not empty, else /tmp) that no file
/// occupies: TEMP_BadFiles.txt, else the first free one of TEMP_BadFiles-0.txt, -1, ... .
/// A name is taken by an existing item that is not a folder, or by a symbolic link even when it
/// leads nowhere. Creates nothing. Empty text only when every name is taken.
std::u16string FallbackBadListPath();
