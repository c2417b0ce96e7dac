/*
 * Tells a hybrid file's own damage from its correction file's by decoding it again without the
 * correction file. LocateDamage keeps that decode's failure positions in the slot, and
 * ShareBadBlocks compares them with the first decode's. Positions match only if both decodes make
 * the same calls.
 */
#include "verify/CorrectionDamage.h"

#include <wavpack/wavpack.h>

#include <algorithm>

#include "verify/DecodeWorker.h"
#include "verify/WavpackFile.h"
#include "verify/WorkerSlot.h"

namespace {

// Where blocks fail when the slot's file is decoded without its correction file, in the calls
// the check made; nothing when that cannot be done whole.
std::optional<FailedCalls> FailedAlone(const WorkerSlot& slot, int32_t* values, uint32_t count,
                                       const std::atomic<bool>& stopRequest) {
  ReadReport reads;
  WavpackContext* alone = OpenWithoutCorrection(slot.path, &reads, slot.reader);
  if (alone == nullptr) return std::nullopt;
  const uint32_t chunk = DecodeChunkFrames(WavpackGetNumChannels(alone), count);
  BlockReads plan(chunk);
  FailedCalls failed;
  failed.Note(alone, 0);
  uint64_t position = 0;
  bool whole = chunk != 0;
  while (whole) {
    const uint32_t n = WavpackUnpackSamples(alone, values, plan.Next());
    // Noted before the end test and before `position` grows, so blocks counted by a last call that
    // yields nothing are kept too.
    failed.Note(alone, position);
    if (n == 0) break;
    position += n;
    plan.Decoded(n, WavpackGetNumSamplesInFrame(alone));
    whole = !stopRequest.load(std::memory_order_acquire);
  }
  WavpackCloseFile(alone);
  if (!whole || reads.fileFailure) return std::nullopt;
  return failed;
}

}  // namespace

void FailedCalls::Note(WavpackContext* context, uint64_t position) {
  const int now = WavpackGetNumErrors(context);
  // A count that goes from 2 to 4 appends `position` twice, one entry per block.
  for (; counted < now; ++counted) at.push_back(position);
}

void LocateDamage(WorkerSlot& slot, int32_t* values, uint32_t count,
                  const std::atomic<bool>& stopRequest) {
  slot.failedAlone.reset();
  const int mode = WavpackGetMode(slot.wavpack.Context());
  if ((mode & MODE_HYBRID) && (mode & MODE_WVC) && slot.wavpack.BlockErrors() != 0 &&
      !slot.path.empty()) {
    slot.failedAlone = FailedAlone(slot, values, count, stopRequest);
  }
}

BadBlockShares ShareBadBlocks(int withCorrection, const FailedCalls& where,
                              const FailedCalls* alone) {
  if (alone == nullptr) return {withCorrection, 0};
  // Both lists are in decode order.
  const auto onlyWithCorrection = std::count_if(where.at.begin(), where.at.end(), [&](uint64_t p) {
    return !std::binary_search(alone->at.begin(), alone->at.end(), p);
  });
  // With `where` at {0, 500, 500}, `alone` at {0} and 3 bad blocks, the correction file gets 2 and
  // the file 1. The cap keeps the file's share from going negative.
  const int correction = std::min(withCorrection, static_cast<int>(onlyWithCorrection));
  return {withCorrection - correction, correction};
}
