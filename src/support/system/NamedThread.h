#pragma once
// A named worker thread with a cooperative stop request and a grace period before it is
// cancelled. Every operation is called on the owner's thread (here the main thread).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/SystemThread.h"
#include "support/text/SharedString.h"

/// The work of a thread: polls *stopRequest between units of work and returns soon after it
/// is set; the result becomes the thread's exit code.
using ThreadBody = int32_t (*)(const std::atomic<bool>* stopRequest, void* userData);

class NamedThread;

/// Holds a name (at most 31 characters) for log lines.
class NamedObject {
 public:
  static constexpr size_t kMaxName = 31;
  explicit NamedObject(std::u16string_view name);
  virtual ~NamedObject() = default;
  /// Writes "    '%s'" with the name to the active log.
  virtual void Describe() const;
  const SharedString& Name() const { return name_; }

 private:
  SharedString name_;
};

/// Enters a thread in LiveThreadList for its lifetime; owners delete threads through it.
class LiveThreadMember {
 public:
  virtual ~LiveThreadMember();

 protected:
  explicit LiveThreadMember(NamedThread* self);

 private:
  NamedThread* self_;
};

/// The live NamedThread objects in order of creation (main thread only).
const std::vector<NamedThread*>& LiveThreadList();

/// The scheduler calls a thread makes (see SystemThread.h). Tests install their own to see and
/// steer them.
struct ThreadControls {
  /// The processors this process may run on; false when they cannot be read.
  bool (*readProcessMask)(ProcessorMask& mask);
  /// Sets the priority (-2 lowest .. 2 highest) of one thread (by system thread id).
  bool (*setPriority)(int32_t tid, int32_t priority);
  /// Binds one thread (by system thread id) to the processors of the mask.
  bool (*setAffinity)(int32_t tid, const ProcessorMask& mask);
};

/// Installs controls (null restores the real ones) and forgets the affinity probe, so the
/// next construction probes again. Tests only.
void SetThreadControlsForTests(const ThreadControls* controls);

class NamedThread : public NamedObject, public LiveThreadMember {
 public:
  /// Scoped, so that a thread's Running is never taken for a worker slot's. Suspended is part
  /// of the thread's interface (Resume, Signal and Stop leave it); nothing here suspends a
  /// thread, so it is never entered.
  enum class State : int32_t { Stopped = 0, Running = 1, Suspended = 2 };
  static constexpr int32_t kLowestPriority = -2;
  static constexpr uint32_t kStopGraceMs = 10000;

  /// A new, not yet started thread; logs "Creating Thread '%s'".
  static NamedThread* Create(std::u16string_view name, ThreadBody body, void* userData);
  /// Stops and deletes the thread, then nulls the pointer; nothing for a null pointer.
  static void Destroy(NamedThread*& thread);

  /// Launches the thread and applies the stored priority and processor; false when the
  /// launch fails (the thread stays stopped) or the thread is already running.
  bool Start();
  /// Resumes a suspended thread, or Start()s a stopped one.
  bool Resume();
  /// Stores the priority (-2 lowest .. 2 highest) and applies it to a launched thread;
  /// false when not launched.
  bool SetPriority(int32_t priority);
  /// Binds the thread to one processor (0..31) or to all that the process may use (-1).
  bool SetProcessor(int32_t index);
  /// Asks the body to stop; does not wait.
  void Signal();
  /// Asks the body to stop and waits for it up to the grace time; a body that does not end
  /// is cancelled (at its next cancellation point) and left detached. Returns the exit code.
  int32_t Stop();

  State GetState() const;
  int32_t ExitCode() const;
  int32_t Priority() const { return priority_; }
  int32_t Processor() const { return processor_; }
  /// System id of the launched thread, 0 before the first launch.
  int32_t ThreadId() const { return threadId_; }

  /// Test hooks: a shorter grace than 10 000 ms, a stack size the launch cannot satisfy.
  void SetStopGraceForTests(uint32_t ms) { graceMs_ = ms; }
  void SetStackSizeForTests(size_t bytes) { stackSize_ = bytes; }
  /// Number of launch records still held by some thread or object (each is freed by the
  /// last of its thread and its object).
  static int32_t LiveLaunchRecordsForTests();

  /// Stops a thread that still runs ("... wasn't stopped - exiting now"); use Destroy.
  ~NamedThread() override;

  struct Launch;

 private:
  NamedThread(std::u16string_view name, ThreadBody body, void* userData);
  void ThreadLine(std::u16string_view message) const;
  void ErrorLine(std::u16string_view message) const;
  void JoinFinished();

  SystemThread system_;  // started until joined, or until cancelled and let go
  int32_t threadId_ = 0;
  ThreadBody body_;
  int32_t processor_ = -1;
  int32_t priority_ = kLowestPriority;
  void* userData_;
  // State, exit code and stop request live in a record shared with the thread, so that a
  // thread that outlives its object after a cancellation never writes into freed memory.
  std::shared_ptr<Launch> launch_;
  uint32_t graceMs_ = kStopGraceMs;
  size_t stackSize_;
};
