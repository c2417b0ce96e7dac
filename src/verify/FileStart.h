#pragma once
// Where the audio of a WavPack file begins. The library starts decoding at the first block it can
// take and counts samples from that block's index, so audio lost before it shows in no length and
// no checksum: only the index that block carries tells.
#include <cstddef>
#include <cstdint>
#include <functional>

struct FileStart {
  /// The sample index (per channel) of the first block with audio that the library takes: how
  /// many frames are missing before it. 0 for a whole file, and for files older than version 4,
  /// whose blocks carry no index.
  uint64_t firstIndex = 0;
  /// firstIndex is not 0, yet the next block goes on as if the first began at 0: the first
  /// block's index is damaged, its audio is all there.
  bool indexDamaged = false;
};

/// Reads up to `count` bytes at `offset` of the file into `data`; returns how many it read.
using ReadAt = std::function<size_t(uint64_t offset, void* data, size_t count)>;

/// Finds the first block with audio as the library's opening does (from the file's first byte,
/// passing over bytes that are no block header, blocks without audio and blocks that fail their
/// checks), and reads its index; when that is not 0, the next block too. `knownGood` says no
/// block failed while the library opened the file (WavpackGetNumErrors was 0), so the first
/// blocks need not be checked again: only their headers are read then.
FileStart FindFileStart(const ReadAt& read, bool knownGood);
