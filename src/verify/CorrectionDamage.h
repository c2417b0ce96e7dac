#pragma once
// Which of its two files holds a hybrid file's damage. Decoded with its correction file, a
// block of either file that fails counts the same; decoded alone (lossy), only the file's own
// blocks are checked. So a hybrid file whose check with its correction file found bad blocks is
// decoded once more without it, in the same calls, and a block that failed only with the
// correction file is the correction file's.
#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

struct WorkerSlot;
typedef struct WavpackContext WavpackContext;

/// Where a decode met failed blocks: for each block the library counted, the samples per
/// channel decoded before the call that counted it (0 for those counted while opening).
struct FailedCalls {
  std::vector<uint64_t> at;
  int counted = 0;  // the library's count when last looked at
  /// Takes the blocks the library counted since the last look as counted at `position`.
  void Note(WavpackContext* context, uint64_t position);
};

/// For the slot's file, decoded to its end: when it is hybrid, was decoded with its correction
/// file and has bad blocks, decodes it once more without the correction file (into `values`, a
/// buffer of `count` values, in the calls the first decode made) and keeps where blocks failed
/// then in `failedAlone`; otherwise, and when that decode cannot be done whole (the file cannot
/// be opened or read again, a stop is requested), leaves `failedAlone` empty.
void LocateDamage(WorkerSlot& slot, int32_t* values, uint32_t count,
                  const std::atomic<bool>& stopRequest);

/// A hybrid file's bad blocks shared out between the file and its correction file.
struct BadBlockShares {
  int file = 0;
  int correction = 0;
};

/// `withCorrection` bad blocks, counted where `where` says, shared out by `alone` (where blocks
/// failed without the correction file; null when not known, and then all are the file's). A
/// call that counted a failed block alone too counted the file's damage, however many blocks
/// it counted with the correction file (a file's damaged block can cost its correction block
/// too); the blocks counted only with the correction file are the correction file's. Where a
/// block fails in both files only the file's is seen.
BadBlockShares ShareBadBlocks(int withCorrection, const FailedCalls& where,
                              const FailedCalls* alone);
