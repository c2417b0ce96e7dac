#include "verify/CorrectionDamage.h"

#include <wavpack/wavpack.h>

#include <algorithm>

#include "verify/DecodeWorker.h"
#include "verify/WavpackFile.h"
#include "verify/WorkerSlot.h"

namespace {

// The blocks that fail when `path` is decoded without its correction file, in the calls the
// check made; -1 when that cannot be done whole.
int BadBlocksAlone(const WorkerSlot& slot, int32_t* values, uint32_t count,
                   const std::atomic<bool>& stopRequest) {
  ReadReport reads;
  WavpackContext* alone = OpenWithoutCorrection(slot.path, &reads, slot.reader);
  if (alone == nullptr) return -1;
  const uint32_t chunk = DecodeChunkFrames(WavpackGetNumChannels(alone), count);
  BlockReads plan(chunk);
  bool whole = chunk != 0;
  while (whole) {
    const uint32_t n = WavpackUnpackSamples(alone, values, plan.Next());
    if (n == 0) break;
    plan.Decoded(n, WavpackGetNumSamplesInFrame(alone));
    whole = !stopRequest.load(std::memory_order_acquire);
  }
  const int errors = whole && !reads.fileFailure ? WavpackGetNumErrors(alone) : -1;
  WavpackCloseFile(alone);
  return errors;
}

}  // namespace

void LocateDamage(WorkerSlot& slot, int32_t* values, uint32_t count,
                  const std::atomic<bool>& stopRequest) {
  slot.badBlocksAlone = -1;
  const int mode = WavpackGetMode(slot.wavpack);
  if ((mode & MODE_HYBRID) && (mode & MODE_WVC) && WavpackGetNumErrors(slot.wavpack) != 0 &&
      !slot.path.empty()) {
    slot.badBlocksAlone = BadBlocksAlone(slot, values, count, stopRequest);
  }
}

BadBlockShares ShareBadBlocks(int withCorrection, int alone) {
  if (alone < 0) return {withCorrection, 0};
  const int file = std::min(alone, withCorrection);
  return {file, withCorrection - file};
}
