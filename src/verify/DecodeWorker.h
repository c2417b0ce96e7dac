#pragma once
// The decode-and-hash worker: the body of each worker thread.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "verify/BlockReads.h"
#include "verify/Md5Layout.h"

struct WorkerSlot;

/// What a worker allocates once for its lifetime: the decode buffer and the small tables the
/// source layouts need.
class DecodeBuffers {
 public:
  /// `values` is the decode buffer's size; other sizes than the usual one are for tests.
  explicit DecodeBuffers(uint32_t values = decodeBufferSamples);
  /// False when the memory could not be had; the worker then fails every file it is given.
  bool Ok() const { return samples_ && reorder_ && frame_ && dsdBlocks_; }
  /// Values the decode buffer holds.
  uint32_t Values() const { return values_; }

 private:
  friend void DecodeSlotFile(WorkerSlot&, DecodeBuffers&, const std::atomic<bool>&);
  uint32_t values_;
  std::unique_ptr<int32_t[]> samples_;    // values_ values
  std::unique_ptr<uint8_t[]> reorder_;    // one entry per channel
  std::unique_ptr<int32_t[]> frame_;      // one frame, while its channels are reordered
  std::unique_ptr<uint8_t[]> dsdBlocks_;  // one 4096-byte block per channel
};

/// Decodes the slot's file from where it stands to its end (in the calls BlockReads plans), or
/// until a stop is requested after a call: adds every decode call's count to `samplesDecoded`,
/// feeds `md5` (reset first) when the file is hashed, looks for where a hybrid file's damage is
/// (LocateDamage), then stores `Finished` with release ordering and wakes `finishedSignal`. A
/// file that decodes losslessly is hashed when its mode announces a stored digest, when it lost
/// its start (and with it, maybe, the announcement), or when `hashAnyway` is set. The slot then
/// says whether there is a digest to compare (`hashed`) or one that came to light only while
/// decoding and was not hashed (`digestUnhashed`).
void DecodeSlotFile(WorkerSlot& slot, DecodeBuffers& buffers, const std::atomic<bool>& stopRequest);

/// Waits until the slot is `Running` (true) or a stop is requested (false, which wins). The stop
/// flag is tested first and the first look happens at once; in between it sleeps until
/// WakeWorker is called for the slot or 100 ms have passed.
bool WaitForRunning(const WorkerSlot& slot, const std::atomic<bool>& stopRequest);

/// Tells the slot's idle worker to look again: after storing `Running`, or after asking its
/// thread to stop.
void WakeWorker(WorkerSlot& slot);

/// The body of a worker thread; `slot` is its WorkerSlot. Serves the slot's files until a stop
/// is requested while idle, then returns 0.
int32_t DecodeWorker(const std::atomic<bool>* stopRequest, void* slot);
