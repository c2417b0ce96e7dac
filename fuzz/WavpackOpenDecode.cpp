// Arbitrary bytes as a .wv file, with or without a .wvc beside it, checked the way a run checks
// a file: OpenForCheck, the worker's decode-and-hash on this thread, then the verdict's queries.
//
// Input: byte 0 bit 0 clear: the rest is the .wv file, with no correction file.
//        byte 0 bit 0 set: bytes 1-2 (little-endian) are the .wv's length; that many bytes
//        follow for the .wv, the rest is its .wvc.
//
// libwavpack is not instrumented, so coverage cannot lead the fuzzer past its block checksums:
// a mutated block would only ever be skipped as damaged. The custom mutator therefore mends the
// checksum of most blocks after mutating, so that mutated audio data reaches the decoder.
#include <wavpack/wavpack.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzTemp.h"
#include "platform/Utf.h"
#include "verify/DecodeWorker.h"
#include "verify/WavpackFile.h"
#include "verify/WorkerSlot.h"

namespace {

struct Paths {
  std::string alone;   // never has a .wvc beside it
  std::string paired;  // always has paired + "c"
  std::string pairedWvc;
};

const Paths& FuzzPaths() {
  static const Paths paths = [] {
    fuzzing::TempFolder& dir = fuzzing::TempFolder::Get();
    Paths p;
    p.alone = dir.File("alone.wv");
    p.paired = dir.File("paired.wv");
    p.pairedWvc = dir.File("paired.wvc");
    return p;
  }();
  return paths;
}

void Check(const std::string& pathBytes) {
  static DecodeBuffers* buffers = new DecodeBuffers;  // one per worker for its lifetime
  static const std::atomic<bool> noStop{false};
  if (!buffers->Ok()) std::abort();

  char openError[256];
  std::memset(openError, 0x5A, sizeof openError);  // a missing terminator must show
  WavpackContext* wpc = OpenForCheck(DecodeBytes(pathBytes), openError);
  if (!wpc) {
    if (std::memchr(openError, '\0', sizeof openError) == nullptr || openError[0] == '\0')
      std::abort();
    return;
  }
  (void)WavpackGetVersion(wpc);

  WorkerSlot slot;
  slot.wavpack = CheckedFile(wpc);
  slot.samplesDecoded.store(0, std::memory_order_relaxed);
  slot.state.store(Running, std::memory_order_release);
  DecodeSlotFile(slot, *buffers, noStop);
  if (slot.state.load(std::memory_order_acquire) != Finished) std::abort();

  // The verdict's side, in the order the check loop asks.
  const int mode = WavpackGetMode(wpc);
  if ((mode & MODE_MD5) && (mode & MODE_LOSSLESS)) {
    uint8_t computed[16];
    uint8_t stored[16];
    slot.md5.Finish(computed);
    (void)WavpackGetMD5Sum(wpc, stored);
  }
  (void)WavpackGetNumSamples64(wpc);
  (void)WavpackGetNumErrors(wpc);
  slot.wavpack.Close();
}

// Where the .wv and .wvc parts of an input lie.
struct Parts {
  const uint8_t* wv = nullptr;
  size_t wvSize = 0;
  const uint8_t* wvc = nullptr;  // null: no correction file
  size_t wvcSize = 0;
};

bool SplitInput(const uint8_t* data, size_t size, Parts& parts) {
  if (size < 1) return false;
  if (!(data[0] & 1)) {
    parts.wv = data + 1;
    parts.wvSize = size - 1;
    return true;
  }
  if (size < 3) return false;
  const size_t rest = size - 3;
  size_t wvLength = static_cast<size_t>(data[1]) | static_cast<size_t>(data[2]) << 8;
  if (wvLength > rest) wvLength = rest;
  parts.wv = data + 3;
  parts.wvSize = wvLength;
  parts.wvc = data + 3 + wvLength;
  parts.wvcSize = rest - wvLength;
  return true;
}

uint32_t Le32(const uint8_t* p) {
  return p[0] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// Recomputes the checksum sub-block of the block at `block` (32-bit words of the block up to the
// sub-block, times 3 plus each little-endian 16-bit word, from all ones; folded to 16 bits for
// a 2-byte checksum). Blocks whose sub-blocks do not parse are left alone.
void MendBlockChecksum(uint8_t* block, size_t available) {
  constexpr size_t kHeader = 32;
  if (available < kHeader) return;
  const uint64_t blockSize = static_cast<uint64_t>(Le32(block + 4)) + 8;
  if (blockSize < kHeader || blockSize > available) return;
  size_t at = kHeader;
  while (at + 2 <= blockSize) {
    const uint8_t id = block[at];
    size_t length = static_cast<size_t>(block[at + 1]) << 1;
    size_t head = 2;
    if (id & ID_LARGE) {
      if (at + 4 > blockSize) return;
      length += static_cast<size_t>(block[at + 2]) << 9 | static_cast<size_t>(block[at + 3]) << 17;
      head = 4;
    }
    if (at + head + length > blockSize) return;
    if ((id & ID_UNIQUE) == ID_BLOCK_CHECKSUM && !(id & ID_ODD_SIZE) &&
        (length == 2 || length == 4)) {
      uint32_t sum = 0xFFFFFFFF;
      for (size_t w = 0; w + 1 < at; w += 2)
        sum = sum * 3 + block[w] + (static_cast<uint32_t>(block[w + 1]) << 8);
      if (length == 2) sum ^= sum >> 16;
      for (size_t k = 0; k < length; ++k)
        block[at + head + k] = static_cast<uint8_t>(sum >> (8 * k));
    }
    at += head + length;
  }
}

void MendChecksums(uint8_t* bytes, size_t size) {
  for (size_t at = 0; at + 4 <= size; ++at)
    if (bytes[at] == 'w' && bytes[at + 1] == 'v' && bytes[at + 2] == 'p' && bytes[at + 3] == 'k')
      MendBlockChecksum(bytes + at, size - at);
}

}  // namespace

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize,
                                          unsigned int seed) {
  size = LLVMFuzzerMutate(data, size, maxSize);
  // One in eight keeps its broken checksums, for the library's handling of damaged blocks.
  if (seed % 8 == 0) return size;
  Parts parts;
  if (!SplitInput(data, size, parts)) return size;
  MendChecksums(const_cast<uint8_t*>(parts.wv), parts.wvSize);
  if (parts.wvc) MendChecksums(const_cast<uint8_t*>(parts.wvc), parts.wvcSize);
  return size;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Parts parts;
  if (!SplitInput(data, size, parts)) return 0;
  const Paths& paths = FuzzPaths();
  if (!parts.wvc) {
    fuzzing::WriteWhole(paths.alone, parts.wv, parts.wvSize);
    Check(paths.alone);
    return 0;
  }
  fuzzing::WriteWhole(paths.paired, parts.wv, parts.wvSize);
  fuzzing::WriteWhole(paths.pairedWvc, parts.wvc, parts.wvcSize);
  Check(paths.paired);
  return 0;
}
