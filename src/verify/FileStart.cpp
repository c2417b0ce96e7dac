#include "verify/FileStart.h"

#include <wavpack/wavpack.h>

#include <cstring>
#include <vector>

namespace {

constexpr size_t kHeaderBytes = sizeof(WavpackHeader);
// The library gives up looking for a header after passing over this many bytes.
constexpr uint64_t kMaxSkip = 1024 * 1024;
constexpr size_t kWindowBytes = 4096;

// The library's own test for a block header at `b` (its 32 bytes as stored).
bool IsHeader(const unsigned char* b) {
  return b[0] == 'w' && b[1] == 'v' && b[2] == 'p' && b[3] == 'k' && !(b[4] & 1) && b[6] < 16 &&
         !b[7] && (b[6] || b[5] || b[4] >= 24) && b[9] == 4 && b[8] >= (MIN_STREAM_VERS & 0xff) &&
         b[8] <= (MAX_STREAM_VERS & 0xff) && b[22] < 3 && !b[23];
}

void ToNative(void* header) {
  char format[] = WavpackHeaderFormat;
  WavpackLittleEndianToNative(header, format);
}

// Walks a file's blocks the way the library reads them: from a header, over the whole block,
// to the next header.
class BlockWalk {
 public:
  explicit BlockWalk(const ReadAt& read) : read_(read) {}

  // The next block with audio; `check`: leaving out blocks that fail the library's checks.
  bool NextAudioBlock(bool check, WavpackHeader* header) {
    for (;;) {
      if (!NextHeader(header)) return false;
      const uint64_t start = pos_;
      const size_t size = header->ckSize + 8;
      pos_ += size;
      if (check) {
        block_.resize(size);
        if (read_(start, block_.data(), size) != size) return false;
        ToNative(block_.data());
        if (!WavpackVerifySingleBlock(block_.data(), 1)) continue;
      }
      if (header->block_samples != 0) return true;
    }
  }

 private:
  // Finds the next header at or after pos_ and moves pos_ there.
  bool NextHeader(WavpackHeader* header) {
    unsigned char window[kWindowBytes];
    for (uint64_t skipped = 0; skipped <= kMaxSkip;) {
      const size_t n = read_(pos_, window, sizeof window);
      if (n < kHeaderBytes) return false;
      for (size_t i = 0; i + kHeaderBytes <= n; ++i) {
        if (IsHeader(window + i)) {
          pos_ += i;
          std::memcpy(header, window + i, kHeaderBytes);
          ToNative(header);
          return true;
        }
      }
      const size_t passed = n - kHeaderBytes + 1;
      pos_ += passed;
      skipped += passed;
    }
    return false;
  }

  const ReadAt& read_;
  uint64_t pos_ = 0;
  std::vector<unsigned char> block_;
};

}  // namespace

FileStart FindFileStart(const ReadAt& read, bool knownGood) {
  FileStart start;
  BlockWalk walk(read);
  WavpackHeader first;
  if (!walk.NextAudioBlock(!knownGood, &first)) return start;
  start.firstIndex = static_cast<uint64_t>(GET_BLOCK_INDEX(first));
  if (start.firstIndex == 0) return start;
  // Lost audio, or a damaged index? The next group of blocks (past the first group's other
  // channels) goes on from where the first block really began.
  WavpackHeader next;
  while (walk.NextAudioBlock(true, &next)) {
    const uint64_t index = static_cast<uint64_t>(GET_BLOCK_INDEX(next));
    if (!(next.flags & INITIAL_BLOCK) || index == start.firstIndex) continue;
    start.indexDamaged = index == first.block_samples;
    break;
  }
  return start;
}
