#include "verify/DecodeWorker.h"

#include <wavpack/wavpack.h>

#include <new>

#include "platform/Futex.h"
#include "verify/CorrectionDamage.h"
#include "verify/WorkerSlot.h"

static_assert(decodeBufferSamples >= WAVPACK_MAX_CHANS, "a frame of any file fits the buffer");

DecodeBuffers::DecodeBuffers(uint32_t values)
    : values_(values),
      samples_(new (std::nothrow) int32_t[values]),
      reorder_(new (std::nothrow) uint8_t[WAVPACK_MAX_CHANS]),
      frame_(new (std::nothrow) int32_t[WAVPACK_MAX_CHANS]),
      dsdBlocks_(new (std::nothrow) uint8_t[kDsfBlockBytes * kMaxBlockedChannels]) {}

void DecodeSlotFile(WorkerSlot& slot, DecodeBuffers& buffers,
                    const std::atomic<bool>& stopRequest) {
  WavpackContext* wpc = slot.wavpack.Context();
  const int mode = WavpackGetMode(wpc);
  // The first block announces a stored digest. A file that lost its start may keep the digest
  // at its end all the same, so it is hashed too.
  const bool lossless = (mode & MODE_LOSSLESS) != 0;
  const bool hashing =
      lossless && ((mode & MODE_MD5) || slot.reads.start.firstIndex != 0 || slot.hashAnyway);
  const int channels = WavpackGetNumChannels(wpc);
  const uint32_t chunk = buffers.Ok() ? DecodeChunkFrames(channels, buffers.Values()) : 0;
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
  if (hashing) slot.md5.Reset();

  // A worker without its buffers decodes nothing, so the file is reported short, never good.
  bool reachedEnd = chunk == 0;
  int32_t* values = buffers.samples_.get();
  BlockReads reads(chunk);
  slot.failed = FailedCalls{};
  slot.failed.Note(wpc, 0);
  while (!reachedEnd) {
    const uint32_t n = WavpackUnpackSamples(wpc, values, reads.Next());
    slot.failed.Note(wpc, slot.samplesDecoded.fetch_add(n, std::memory_order_relaxed));
    if (n == 0) {
      reachedEnd = true;
    } else {
      reads.Decoded(n, WavpackGetNumSamplesInFrame(wpc));
      if (hashing)
        HashChunk(hash, values, n, buffers.reorder_.get(), buffers.frame_.get(),
                  buffers.dsdBlocks_.get());
      if (stopRequest.load(std::memory_order_acquire)) break;
    }
  }
  if (hashing && reachedEnd && hash.layout.dsdBlocks)
    FinishDsdBlocks(hash, buffers.dsdBlocks_.get());
  // Metadata read while decoding (the last block's) may have brought the digest to light.
  const bool stored = (WavpackGetMode(wpc) & MODE_MD5) != 0;
  slot.hashed = hashing && stored;
  slot.digestUnhashed = !hashing && lossless && stored && reachedEnd;
  // A file decoded again, hashed, is looked at then.
  slot.failedAlone.reset();
  if (reachedEnd && chunk != 0 && !slot.digestUnhashed)
    LocateDamage(slot, buffers.samples_.get(), buffers.Values(), stopRequest);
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
