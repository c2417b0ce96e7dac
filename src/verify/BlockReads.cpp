#include "verify/BlockReads.h"

#include <algorithm>

uint32_t DecodeChunkFrames(int channels, uint32_t bufferValues) {
  return channels < 1 ? 0 : bufferValues / static_cast<uint32_t>(channels);
}

uint32_t BlockReads::Next() const {
  // At a block's start one frame; then all but its last frame; then the last frame.
  if (position_ >= blockEnd_) return 1;
  const uint64_t left = blockEnd_ - position_;
  return left == 1 ? 1 : static_cast<uint32_t>(std::min<uint64_t>(chunk_, left - 1));
}

void BlockReads::Decoded(uint32_t frames, uint32_t blockFrames) {
  if (position_ >= blockEnd_) {
    // The call began a block at position_ (a block the library found later than expected has
    // been counted already, for the gap).
    const bool known = blockFrames > 0 && blockFrames != UINT32_MAX;
    blockEnd_ = position_ + (known ? blockFrames : chunk_);
  }
  position_ += frames;
}
