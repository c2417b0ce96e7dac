#pragma once
// A system thread and the scheduler's calls for one: what NamedThread keeps its rules on.
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string_view>

/// Processors as the scheduler numbers them (bit i is processor i).
using ProcessorMask = std::bitset<1024>;

/// One system thread: started, then joined, or ended without its cooperation.
class SystemThread {
 public:
  using Entry = void (*)(void* arg);

  /// Starts `entry(arg)` on a new thread with `stackBytes` of stack. Returns 0, or the
  /// system's error number when the thread could not be started.
  int Start(Entry entry, void* arg, size_t stackBytes);
  bool Started() const { return started_; }
  /// Waits for the end of a thread whose entry has returned (or is about to).
  void Join();
  /// Ends the thread without its cooperation and lets go of it. Windows terminates it at once;
  /// Linux, which has no safe forced end, cancels it at its next cancellation point (sleeps are
  /// such points) and leaves it to end on its own. Either way it may leave memory it held.
  void ForceEnd();

 private:
  uint64_t handle_ = 0;  // the system's handle while started_
  bool started_ = false;
};

/// Gives the calling thread the name the system shows for it, cut to what the system holds
/// (never inside a character).
void NameThisThread(std::u16string_view name);

/// The system's id of the calling thread (Linux: the kernel's thread id).
int32_t ThisThreadId();

/// The processors this process may run on; false when they cannot be read.
bool ReadProcessMask(ProcessorMask& mask);

/// Sets the priority of the thread with id `tid` on the scale -2 (lowest) to 2 (highest);
/// values beyond it are taken as the nearest the system has. Linux: a nice value, 5 per step;
/// Windows: the thread priority of the same number.
bool SetPriorityOfThread(int32_t tid, int32_t priority);

/// Binds the thread with id `tid` to the processors of `mask`.
bool BindThreadTo(int32_t tid, const ProcessorMask& mask);
