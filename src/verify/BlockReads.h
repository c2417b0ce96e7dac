#pragma once
// The plan of a file's decode calls: how many samples per channel each call asks for.
#include <cstdint>

/// Values in a worker's decode buffer (32 KiB): the most one decode call fills. Small, so that
/// the buffer, the library's scratch space and the bytes being hashed stay in the core's own
/// caches; never less than one frame of the widest file the library reads (4096 channels).
inline constexpr uint32_t decodeBufferSamples = 8192;

/// Samples per channel one decode call may ask for with a buffer of `bufferValues` values:
/// bufferValues / channels (0 for a channel count below 1 or a frame that does not fit).
uint32_t DecodeChunkFrames(int channels, uint32_t bufferValues = decodeBufferSamples);

/// How many samples per channel each decode call of one file asks for. The library checks a
/// block's checksum when a call decodes the block's last frame, against the sum it has kept over
/// the calls into that block; a block it silences in that very call (for values beyond the
/// magnitude the block declares) has had its whole sum taken and is not counted as failed. So each
/// block's last frame is asked for alone, and its first frame alone too, which tells the block's
/// length; the frames in between go in calls of up to `chunkFrames`. Where no length is known
/// (files older than version 4), calls of up to `chunkFrames` are planned as if each were a block.
/// Two limits remain, both the library's: after a gap it fills with silence (itself counted as a
/// failed block) the plan no longer meets later block ends, and a value out of range in a block's
/// very last frame is silenced without failing the block's sum.
class BlockReads {
 public:
  explicit BlockReads(uint32_t chunkFrames) : chunk_(chunkFrames < 1 ? 1 : chunkFrames) {}

  /// Samples per channel to ask for next: 1 to `chunkFrames`.
  uint32_t Next() const;

  /// Records a call that returned `frames` (above 0). `blockFrames` is the length of the block
  /// the library is in after the call (WavpackGetNumSamplesInFrame): 0 or 0xFFFFFFFF when not
  /// known.
  void Decoded(uint32_t frames, uint32_t blockFrames);

 private:
  uint32_t chunk_;
  uint64_t position_ = 0;  // samples per channel decoded so far
  uint64_t blockEnd_ = 0;  // where the block being decoded ends; at most position_ between blocks
};
