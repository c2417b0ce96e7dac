#pragma once
// Opening a WavPack file for a check, with its correction file, and what reading them met.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "verify/FileStart.h"

typedef struct WavpackContext WavpackContext;

/// The flags every check opens a file with: its correction file, the digests of sources other
/// than RIFF WAVE (AIFF, CAF, raw big-endian or unsigned), and DSD audio as its native bytes.
int CheckOpenFlags();

/// The names a correction file of `path` may have, in the order they are tried: `path` with
/// "c" appended in the case of its last letter (x.WV: x.WVC; x.wv: x.wvc), then with the other
/// case (x.WVc, the library's own choice); when the name ends in ".wv" of any case, then every
/// other case of ".wvc" after its stem, lower case first (x.wvc, the encoder's choice), then
/// upper case (x.WVC), then the mixed ones.
std::vector<std::u16string> CorrectionFileNames(std::u16string_view path);

/// What reaching a checked file's bytes met, beside what the library makes of them. OpenForCheck
/// fills it; every later read of the file adds to it until the context is closed, on whichever
/// thread reads (the slot's state hands it over with the context). It must outlive the context.
struct ReadReport {
  /// A correction file was found, opened and handed to the library.
  bool correctionOpened = false;
  /// Its name: the checked file's path with its correction ending (CorrectionFileNames).
  std::u16string correctionPath;
  /// A read of the file failed part-way (not at its end): the system's words for the first.
  std::optional<std::u16string> fileFailure;
  /// The same for the correction file.
  std::optional<std::u16string> correctionFailure;
  /// Where the file's audio begins, read once the library has opened it.
  FileStart start;
};

/// Which of a check's files a read is of.
enum class CheckedStream { File, Correction };

/// Reads bytes of a check's file as ReadStreamAt does (platform/FileStream); tests stand in a
/// reader that fails on purpose.
using StreamReader = size_t (*)(CheckedStream which, std::FILE* file, int64_t offset, void* data,
                                size_t count, std::u16string& failure);

/// Opens the file at `path` (the program's text; it reaches the file system as its exact
/// bytes, and a leading '-' is part of a name) for a check. The correction file is looked for
/// only when the library asks for it (a hybrid file), under CorrectionFileNames in order: the
/// first that names a regular file, or a link to one, is it; a folder, pipe or dangling link
/// of such a name is passed over. Both files are opened close-on-exec and read with 64-bit
/// offsets through `reader` (null: ReadStreamAt). Returns the library's context, which owns both
/// files: WavpackCloseFile closes them. On failure returns null with a reason in `openError`:
/// "can't open file" when the file itself cannot be opened (or is not a regular file);
/// "can't open correction file: " and the system's words when a hybrid file's correction file
/// is there but cannot be opened (a file that is not hybrid needs none and opens without it);
/// "can't read file: " or "can't read correction file: " and the system's words when reading
/// failed while the library looked at the file; otherwise the library's own words.
/// `report` (may be null) receives what the reads meet, from the open on.
WavpackContext* OpenForCheck(std::u16string_view path, char (&openError)[256],
                             ReadReport* report = nullptr, StreamReader reader = nullptr);

/// Opens the file at `path` as OpenForCheck does, but never with a correction file: a hybrid
/// file decodes lossy. Null when it cannot be opened.
WavpackContext* OpenWithoutCorrection(std::u16string_view path, ReadReport* report = nullptr,
                                      StreamReader reader = nullptr);
