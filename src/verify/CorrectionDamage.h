#pragma once
// Which of its two files holds a hybrid file's damage. Decoded with its correction file, a
// block of either file that fails counts the same; decoded alone (lossy), only the file's own
// blocks are checked. So a hybrid file whose check with its correction file found bad blocks is
// decoded once more without it, and the difference is the correction file's.
#include <atomic>
#include <cstdint>

struct WorkerSlot;

/// For the slot's file, decoded to its end: when it is hybrid, was decoded with its correction
/// file and has bad blocks, decodes it once more without the correction file (into `values`, a
/// buffer of `count` values) and stores the blocks that failed then in `badBlocksAlone`;
/// otherwise, and when that decode cannot be done whole (the file cannot be opened or read
/// again, a stop is requested), stores -1.
void LocateDamage(WorkerSlot& slot, int32_t* values, uint32_t count,
                  const std::atomic<bool>& stopRequest);

/// A hybrid file's bad blocks shared out between the file and its correction file.
struct BadBlockShares {
  int file = 0;
  int correction = 0;
};

/// `withCorrection` bad blocks seen with the correction file, `alone` (-1: not known) without
/// it. A block that fails alone fails with the correction file too, so the file's share is what
/// fails alone and the rest is the correction file's; where a block fails in both files only
/// the file's is seen. Unknown: all are the file's.
BadBlockShares ShareBadBlocks(int withCorrection, int alone);
