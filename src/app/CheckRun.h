#pragma once
// The check loop: keeps up to four files in progress, one per worker slot, draws their live
// lines, judges each finished file and refills its slot at once.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/Verdict.h"
#include "platform/Cell.h"
#include "verify/WavpackFile.h"
#include "verify/WorkerSlot.h"

class Console;
class FileFinder;
struct FileEntry;
class BadFileList;
class DecodeBuffers;

/// What the loop needs from the world beyond the console and the files; tests replace it.
struct CheckHooks {
  std::function<void()> alertBeep;
  /// Reads the checked files; null reads them as they are (tests put faults in).
  StreamReader read = nullptr;
};

/// min(processors, 4, files), at least 1 when there are files.
uint32_t SlotCountFor(uint32_t processorCount, uint32_t fileCount);

/// The alert sound: 24 pairs of 50 Hz and 51 Hz tones, 10 ms each; silent without a device.
void AlertBeep();

class CheckRun {
 public:
  CheckRun(Console& console, const FileFinder& files, BadFileList& badList, uint32_t slotCount,
           CheckHooks hooks);
  /// Stops and destroys every worker thread, then closes any file still open.
  ~CheckRun();

  /// Runs until every file is judged. False when a write to the bad-file list failed: the
  /// caller then takes the write-error exit.
  bool Loop();
  /// Stops the workers; afterwards no thread touches a slot.
  void DestroyThreads();

  uint32_t BadCount() const { return badCount_; }
  Cell NextLinePos() const { return nextLinePos_; }

 private:
  bool AnySlotBusy() const;
  bool Assign(WorkerSlot& slot, uint32_t index);
  /// Whether the slot's worker thread runs (started now when it is not).
  bool WorkerReady(WorkerSlot& slot);
  /// Hands the slot's open file to its worker (or, without one, decodes it here).
  void Decode(WorkerSlot& slot, bool haveWorker);
  /// Opens the finished slot's file again and has it decoded once more, hashed. False when it
  /// cannot be opened again: `facts` then say why.
  bool DecodeHashed(WorkerSlot& slot, FileFacts& facts);
  /// A file that cannot be checked: "Couldn't open!" and the reason under its line and in the
  /// list, counted bad.
  bool ReportOpenFailure(const FileEntry& entry, std::u16string_view why);
  /// What the finished slot's worker found and the file says of itself.
  static FileFacts FactsOf(WorkerSlot& slot);
  /// Judges the finished slot's file, shows and lists the verdict, and frees the slot.
  bool Judge(WorkerSlot& slot);
  /// A line under a judged file, in rows opened at `row`; `row` moves past it.
  void ShowProblemLine(int32_t& row, const ProblemLine& line);
  /// One problem group: its lines under the file's line and in the list, committed, sounded.
  bool ReportProblem(int32_t& row, const std::vector<ProblemLine>& lines);
  void CloseFile(WorkerSlot& slot);
  /// The absolute path of the file a record is about: the slot's file or its correction file.
  std::u16string ListedPath(const WorkerSlot& slot, Holder holder) const;
  /// What an interrupt at this point says: the files judged and bad so far, and the list.
  void KeepInterruptNote();
  void CheckOnThisThread(WorkerSlot& slot);
  void Show();

  Console& console_;
  const FileFinder& files_;
  BadFileList& badList_;
  CheckHooks hooks_;
  uint32_t slotCount_;
  std::unique_ptr<WorkerSlot[]> slots_;
  uint32_t nextIndex_ = 0;
  uint32_t badCount_ = 0;
  uint32_t judged_ = 0;
  Cell nextLinePos_;
  std::u16string currentFolder_;
  std::atomic<int32_t> finishedSignal_{0};
  std::unique_ptr<DecodeBuffers> mainThreadBuffers_;
  bool abandoned_ = false;
};
