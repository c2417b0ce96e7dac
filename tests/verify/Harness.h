#pragma once
// Runs files through a real worker thread and gathers what the verdict is made of, the way the
// check loop does: open on this thread, hand over with Running, take back at Finished.
#include <wavpack/wavpack.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

#include "platform/Utf.h"
#include "verify/CheckedFile.h"
#include "verify/DecodeWorker.h"
#include "verify/WavpackFile.h"
#include "verify/WorkerSlot.h"

namespace verifytest {

/// The verdict inputs of one checked file.
struct Observed {
  bool opened = false;
  std::string openError;
  int mode = 0;
  bool md5Check = false;          // MODE_MD5 and MODE_LOSSLESS
  bool md5Readable = false;       // WavpackGetMD5Sum succeeded
  uint8_t computed[16] = {};      // the worker's digest
  uint8_t stored[16] = {};        // the file's digest
  int64_t headerSamples = 0;      // WavpackGetNumSamples64
  uint64_t decodedSamples = 0;    // the slot's samplesDecoded
  int errors = 0;                 // WavpackGetNumErrors
  bool finished = false;          // the slot reached Finished
  ReadReport reads;               // what reading the files met, as the slot has it at the verdict
  bool correctionUnused = false;  // CheckedFile::CorrectionUnused
  FailedCalls failed;             // where the worker met failed blocks
  std::optional<FailedCalls> failedAlone;  // the same decoded alone, when it looked
};

/// One worker thread serving one slot, as the check loop uses it.
class WorkerThread {
 public:
  WorkerThread() : thread_(DecodeWorker, &stop_, &slot_) {}
  ~WorkerThread() { Stop(); }

  /// Asks the worker to stop and waits for it to end.
  void Stop() {
    stop_.store(true, std::memory_order_release);
    WakeWorker(slot_);
    if (thread_.joinable()) thread_.join();
  }

  WorkerSlot& slot() { return slot_; }
  std::atomic<bool>& stopFlag() { return stop_; }

  /// Hands an open file to the worker and marks the slot Running.
  void Start(CheckedFile file) {
    slot_.wavpack = std::move(file);
    slot_.samplesDecoded.store(0, std::memory_order_relaxed);
    slot_.state.store(Running, std::memory_order_release);
    WakeWorker(slot_);
  }

  /// Waits (bounded, as a guard against a hang) until the slot is Finished.
  bool WaitFinished() {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (slot_.state.load(std::memory_order_acquire) != Finished) {
      if (std::chrono::steady_clock::now() > limit) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  /// Opens, decodes on the worker and judges the inputs of one file; leaves the slot Idle.
  /// `reader` stands in for the platform's reads (null: the file as it is).
  Observed Check(const std::string& pathBytes, StreamReader reader = nullptr) {
    Observed o;
    char error[256];
    CheckedFile file;
    if (!file.Open(DecodeBytes(pathBytes), error, &slot_.reads, reader)) {
      o.openError = error;
      return o;
    }
    o.opened = true;
    slot_.path = DecodeBytes(pathBytes);
    slot_.reader = reader;
    Start(std::move(file));
    o.finished = WaitFinished();
    if (!o.finished) return o;  // the file stays with the stuck worker
    Collect(o);
    slot_.wavpack.Close();
    slot_.state.store(Idle, std::memory_order_release);
    return o;
  }

  /// What the main thread reads at the verdict, the slot being Finished.
  void Collect(Observed& o) {
    WavpackContext* context = slot_.wavpack.Context();
    o.mode = WavpackGetMode(context);
    o.md5Check = (o.mode & MODE_MD5) && (o.mode & MODE_LOSSLESS);
    if (o.md5Check) {
      slot_.md5.Finish(o.computed);
      o.md5Readable = WavpackGetMD5Sum(context, o.stored);
    }
    o.headerSamples = WavpackGetNumSamples64(context);
    o.decodedSamples = slot_.samplesDecoded.load(std::memory_order_relaxed);
    o.errors = WavpackGetNumErrors(context);
    o.reads = slot_.reads;
    o.correctionUnused = slot_.wavpack.CorrectionUnused(slot_.reads);
    o.failed = slot_.failed;
    o.failedAlone = slot_.failedAlone;
  }

 private:
  WorkerSlot slot_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace verifytest
