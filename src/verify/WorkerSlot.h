#pragma once
// The record one worker thread and the main thread share. `state` is the only hand-off:
// each side writes its fields before it stores the new state (release) and reads the other
// side's fields only after loading the state that hands them over (acquire).
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/Cell.h"
#include "platform/Md5.h"
#include "support/system/HiResClock.h"
#include "verify/CheckedFile.h"
#include "verify/CorrectionDamage.h"
#include "verify/WavpackFile.h"

class NamedThread;

enum SlotState : int32_t { Idle = 0, Running = 1, Finished = 2 };

struct WorkerSlot {
  NamedThread* thread = nullptr;  // owning; created on the slot's first file
  uint32_t fileIndex = 0;
  Cell linePos;  // just after the file name on the file's line
  HiResClock startMark;
  int32_t spinIndex = 0;
  bool spinBright = false;
  int32_t spinRounds = 0;
  bool digitShown = false;
  CheckedFile wavpack;            // open while a file is checked
  ReadReport reads;               // what reading `wavpack`'s files met; goes with it
  std::u16string path;            // the checked file, set with `wavpack`
  StreamReader reader = nullptr;  // how its files are read (null: as they are)
  Md5 md5;
  /// Written by the main thread: hash the audio whatever the file's mode says.
  bool hashAnyway = false;
  /// Written by the worker: `md5` holds the digest of this file's audio, and the file stores one.
  bool hashed = false;
  /// Written by the worker: the library found a stored digest only while decoding (the first
  /// block did not announce it) and the lossless audio was not hashed.
  bool digestUnhashed = false;
  /// Written by the worker: where the decode met failed blocks.
  FailedCalls failed;
  /// Written by the worker: the same for a hybrid file decoded alone (LocateDamage).
  std::optional<FailedCalls> failedAlone;
  std::atomic<uint64_t> samplesDecoded{0};
  std::atomic<int32_t> state{Idle};
  /// Bumped whenever the idle worker has something to look at (a file, a stop request).
  std::atomic<int32_t> wake{0};
  /// Counts files finished by any slot of the run, so the check loop can sleep until one is;
  /// null when nobody waits for it.
  std::atomic<int32_t>* finishedSignal = nullptr;
};
