#pragma once
// Opening a WavPack file for a check.
#include <string_view>

typedef struct WavpackContext WavpackContext;

/// The flags every check opens a file with: its correction file, the digests of sources other
/// than RIFF WAVE (AIFF, CAF, raw big-endian or unsigned), and DSD audio as its native bytes.
int CheckOpenFlags();

/// Opens the file at `path` (the program's text; it reaches the file system as its exact
/// bytes, and a leading '-' is part of a name) together with the correction file `path` + "c"
/// when that exists. Both files are opened close-on-exec and read with 64-bit offsets. Returns
/// the library's context, which owns both files: WavpackCloseFile closes them. On failure
/// returns null with a reason in `openError`: "can't open file" when the file itself cannot be
/// opened (or is not a regular file), otherwise the library's own words.
WavpackContext* OpenForCheck(std::u16string_view path, char (&openError)[256]);
