#include "verify/DecodeWorker.h"

#include <wavpack/wavpack.h>

#include <array>
#include <bit>
#include <cstring>
#include <new>

#include "platform/Futex.h"
#include "verify/WorkerSlot.h"

namespace {

constexpr size_t kDsfBlockBytes = 4096;
// A DSF file holds at most 6 channels; the blocking buffer leaves room for 8.
constexpr int kMaxBlockedChannels = 8;

constexpr std::array<uint8_t, 256> MakeBitReversal() {
  std::array<uint8_t, 256> table{};
  for (int b = 0; b < 256; ++b) {
    int r = 0;
    for (int i = 0; i < 8; ++i) r |= ((b >> i) & 1) << (7 - i);
    table[b] = static_cast<uint8_t>(r);
  }
  return table;
}
constexpr std::array<uint8_t, 256> kBitReversal = MakeBitReversal();

template <int Bytes, bool BigEndian>
size_t PackWords(int32_t* values, size_t count, uint32_t flip) {
  if constexpr (Bytes == 4 && !BigEndian && std::endian::native == std::endian::little) {
    if (flip == 0) return count * 4;  // already the bytes wanted
  }
  auto* out = reinterpret_cast<unsigned char*>(values);
  for (size_t i = 0; i < count; ++i) {
    const uint32_t v = static_cast<uint32_t>(values[i]) ^ flip;
    for (int k = 0; k < Bytes; ++k)
      out[i * Bytes + k] = static_cast<unsigned char>(v >> (8 * (BigEndian ? Bytes - 1 - k : k)));
  }
  return count * Bytes;
}

size_t PackReversedBytes(int32_t* values, size_t count, uint32_t flip) {
  auto* out = reinterpret_cast<unsigned char*>(values);
  for (size_t i = 0; i < count; ++i)
    out[i] = kBitReversal[(static_cast<uint32_t>(values[i]) ^ flip) & 0xFF];
  return count;
}

// Puts each frame's channels into the source's order: source channel i is decoded channel
// reorder[i].
void ReorderFrames(int32_t* values, uint32_t frames, int channels, const uint8_t* reorder,
                   int32_t* frame) {
  const size_t bytes = static_cast<size_t>(channels) * sizeof(int32_t);
  for (uint32_t f = 0; f < frames; ++f, values += channels) {
    std::memcpy(frame, values, bytes);
    for (int c = 0; c < channels; ++c) values[c] = frame[reorder[c]];
  }
}

// Per-file state of the hashing, beside the worker's buffers.
struct FileHash {
  Md5* md5;
  Md5Layout layout;
  int channels;
  size_t blockFill = 0;  // bytes of the current DSF block of each channel already filled
};

// Gathers packed DSD bytes (interleaved by channel) into one 4096-byte block per channel and
// hashes each full set of blocks, channel after channel, as a DSF file stores them.
void FeedDsdBlocks(FileHash& hash, const uint8_t* bytes, uint32_t frames, uint8_t* blocks) {
  const int channels = hash.channels;
  for (uint32_t f = 0; f < frames; ++f) {
    for (int c = 0; c < channels; ++c) blocks[c * kDsfBlockBytes + hash.blockFill] = *bytes++;
    if (++hash.blockFill == kDsfBlockBytes) {
      hash.md5->Update(blocks, kDsfBlockBytes * channels);
      hash.blockFill = 0;
    }
  }
}

// A DSF file fills the last block of each channel up with zeros, and its digest covers them.
void FinishDsdBlocks(FileHash& hash, uint8_t* blocks) {
  if (hash.blockFill == 0) return;
  for (int c = 0; c < hash.channels; ++c)
    std::memset(blocks + c * kDsfBlockBytes + hash.blockFill, 0, kDsfBlockBytes - hash.blockFill);
  hash.md5->Update(blocks, kDsfBlockBytes * hash.channels);
  hash.blockFill = 0;
}

}  // namespace

uint32_t DecodeChunkFrames(int channels) {
  return channels < 1 ? 0 : decodeBufferSamples / static_cast<uint32_t>(channels);
}

Md5Layout Md5LayoutFor(int bytesPerSample, int qualifyMode) {
  Md5Layout layout;
  if (qualifyMode & QMODE_DSD_AUDIO) {
    layout.bytesPerValue = 1;
    layout.reverseBits = (qualifyMode & QMODE_DSD_LSB_FIRST) != 0;
    layout.dsdBlocks = (qualifyMode & QMODE_DSD_IN_BLOCKS) != 0;
  } else {
    layout.bytesPerValue = bytesPerSample < 1 ? 1 : bytesPerSample > 4 ? 4 : bytesPerSample;
    layout.bigEndian = (qualifyMode & QMODE_BIG_ENDIAN) != 0;
    // WAVE stores one-byte samples unsigned and wider ones signed; the qualify mode says when
    // the source did the opposite.
    if (layout.bytesPerValue == 1) {
      if (!(qualifyMode & QMODE_SIGNED_BYTES)) layout.flip = 0x80;
    } else if (qualifyMode & QMODE_UNSIGNED_WORDS) {
      layout.flip = 1u << (8 * layout.bytesPerValue - 1);
    }
  }
  layout.reordered = (qualifyMode & QMODE_REORDERED_CHANS) != 0;
  return layout;
}

size_t PackForMd5(int32_t* values, size_t count, const Md5Layout& layout) {
  const uint32_t flip = layout.flip;
  switch (layout.bytesPerValue) {
    case 1:
      return layout.reverseBits ? PackReversedBytes(values, count, flip)
                                : PackWords<1, false>(values, count, flip);
    case 2:
      return layout.bigEndian ? PackWords<2, true>(values, count, flip)
                              : PackWords<2, false>(values, count, flip);
    case 3:
      return layout.bigEndian ? PackWords<3, true>(values, count, flip)
                              : PackWords<3, false>(values, count, flip);
    default:
      return layout.bigEndian ? PackWords<4, true>(values, count, flip)
                              : PackWords<4, false>(values, count, flip);
  }
}

namespace {

// Lays out one decoded chunk as the source held it and feeds it to the digest.
void HashChunk(FileHash& hash, int32_t* values, uint32_t frames, const uint8_t* reorder,
               int32_t* frame, uint8_t* dsdBlocks) {
  if (hash.layout.reordered) ReorderFrames(values, frames, hash.channels, reorder, frame);
  const size_t bytes = PackForMd5(values, static_cast<size_t>(frames) * hash.channels, hash.layout);
  const auto* packed = reinterpret_cast<const uint8_t*>(values);
  if (hash.layout.dsdBlocks)
    FeedDsdBlocks(hash, packed, frames, dsdBlocks);
  else
    hash.md5->Update(packed, bytes);
}

}  // namespace

DecodeBuffers::DecodeBuffers()
    : samples_(new (std::nothrow) int32_t[decodeBufferSamples]),
      reorder_(new (std::nothrow) uint8_t[WAVPACK_MAX_CHANS]),
      frame_(new (std::nothrow) int32_t[WAVPACK_MAX_CHANS]),
      dsdBlocks_(new (std::nothrow) uint8_t[kDsfBlockBytes * kMaxBlockedChannels]) {}

void DecodeSlotFile(WorkerSlot& slot, DecodeBuffers& buffers,
                    const std::atomic<bool>& stopRequest) {
  WavpackContext* wpc = slot.wavpack;
  const int mode = WavpackGetMode(wpc);
  const bool hashing = (mode & MODE_MD5) && (mode & MODE_LOSSLESS);
  const int channels = WavpackGetNumChannels(wpc);
  const uint32_t chunk = buffers.Ok() ? DecodeChunkFrames(channels) : 0;
  FileHash hash{&slot.md5, Md5LayoutFor(WavpackGetBytesPerSample(wpc), WavpackGetQualifyMode(wpc)),
                channels};
  if (hash.layout.reordered) {
    // Without a usable table the channels stay as decoded, and the digest will not match.
    uint8_t* reorder = buffers.reorder_.get();
    hash.layout.reordered = false;
    if (chunk && channels <= WAVPACK_MAX_CHANS) {
      for (int c = 0; c < channels; ++c) reorder[c] = static_cast<uint8_t>(c);
      WavpackGetChannelLayout(wpc, reorder);
      hash.layout.reordered = true;
      for (int c = 0; c < channels; ++c)
        if (reorder[c] >= channels) hash.layout.reordered = false;
    }
  }
  if (channels > kMaxBlockedChannels) hash.layout.dsdBlocks = false;
  slot.hashed = hashing;
  if (hashing) slot.md5.Reset();

  // A worker without its buffers decodes nothing, so the file is reported short, never good.
  bool reachedEnd = chunk == 0;
  int32_t* values = buffers.samples_.get();
  while (!reachedEnd) {
    const uint32_t n = WavpackUnpackSamples(wpc, values, chunk);
    slot.samplesDecoded.fetch_add(n, std::memory_order_relaxed);
    if (n == 0) {
      reachedEnd = true;
    } else {
      if (hashing)
        HashChunk(hash, values, n, buffers.reorder_.get(), buffers.frame_.get(),
                  buffers.dsdBlocks_.get());
      if (stopRequest.load(std::memory_order_acquire)) break;
    }
  }
  if (hashing && reachedEnd && hash.layout.dsdBlocks)
    FinishDsdBlocks(hash, buffers.dsdBlocks_.get());
  slot.state.store(Finished, std::memory_order_release);
  if (slot.finishedSignal != nullptr) {
    slot.finishedSignal->fetch_add(1, std::memory_order_release);
    FutexWakeAll(*slot.finishedSignal);
  }
}

namespace {
constexpr uint32_t kIdleWaitMs = 100;
}  // namespace

bool WaitForRunning(const WorkerSlot& slot, const std::atomic<bool>& stopRequest) {
  for (;;) {
    // Read before looking: a wake that comes after this read makes the wait return at once.
    const int32_t seen = slot.wake.load(std::memory_order_acquire);
    if (stopRequest.load(std::memory_order_acquire)) return false;
    if (slot.state.load(std::memory_order_acquire) == Running) return true;
    // The time-out only bounds how late a change that nobody woke us for is seen.
    FutexWait(slot.wake, seen, kIdleWaitMs);
  }
}

void WakeWorker(WorkerSlot& slot) {
  slot.wake.fetch_add(1, std::memory_order_release);
  FutexWakeAll(slot.wake);
}

int32_t DecodeWorker(const std::atomic<bool>* stopRequest, void* slot) {
  auto& workerSlot = *static_cast<WorkerSlot*>(slot);
  DecodeBuffers buffers;
  while (WaitForRunning(workerSlot, *stopRequest))
    DecodeSlotFile(workerSlot, buffers, *stopRequest);
  return 0;
}
