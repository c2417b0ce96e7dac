#include "support/system/NamedThread.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "support/text/LogFile.h"
#include "support/text/Warnings.h"

namespace {

constexpr size_t kMessageLimit = 1023;
// Bodies keep their large buffers on the heap; this is room for the decoder's own frames,
// with plenty to spare for sanitizer builds.
constexpr size_t kStackSize = 4 * 1024 * 1024;

std::atomic<int32_t> liveLaunchRecords{0};

const ThreadControls realControls{ReadProcessMask, SetPriorityOfThread, BindThreadTo};
const ThreadControls* controls = &realControls;

// Process-wide affinity values; touched by the owner's thread only.
bool affinityProbed = false;
ProcessorMask systemMask;
size_t affinityCount = 1;

std::vector<NamedThread*>& Threads() {
  static std::vector<NamedThread*> list;
  return list;
}

// Raises the log indentation for a scope, when a log is open at either end.
class LevelScope {
 public:
  LevelScope() {
    if (activeLog) activeLog->EnterLevel();
  }
  ~LevelScope() {
    if (activeLog) activeLog->LeaveLevel();
  }
};

std::u16string Cut(std::u16string text) {
  if (text.size() > kMessageLimit) text.resize(kMessageLimit);
  return text;
}

}  // namespace

// What the thread and its object share. The thread holds its own reference, so after a
// cancellation the object may be deleted while the thread still unwinds or runs on.
struct NamedThread::Launch {
  Launch() { liveLaunchRecords.fetch_add(1); }
  ~Launch() { liveLaunchRecords.fetch_sub(1); }
  Launch(const Launch&) = delete;
  Launch& operator=(const Launch&) = delete;

  std::atomic<bool> stopRequest{false};
  std::atomic<NamedThread::State> state{NamedThread::State::Stopped};
  std::atomic<int32_t> exitCode{0};
  std::atomic<int32_t> tid{0};
  std::mutex lock;
  // Signalled when the thread has stored its id and when it has ended. Not an atomic wait on
  // `tid`: the mingw runtime's atomic waits can miss a notification.
  std::condition_variable changed;
  ThreadBody body = nullptr;
  void* userData = nullptr;
  std::u16string name;
};

namespace {

void ThreadEntry(void* arg) {
  std::shared_ptr<NamedThread::Launch> launch;
  {
    std::unique_ptr<std::shared_ptr<NamedThread::Launch>> handed(
        static_cast<std::shared_ptr<NamedThread::Launch>*>(arg));
    launch = std::move(*handed);
  }
  NameThisThread(launch->name);
  launch->state.store(NamedThread::State::Running);
  {
    std::lock_guard<std::mutex> hold(launch->lock);
    launch->tid.store(ThisThreadId());
  }
  launch->changed.notify_all();
  const int32_t code = launch->body ? launch->body(&launch->stopRequest, launch->userData) : 0;
  launch->exitCode.store(code);
  {
    std::lock_guard<std::mutex> hold(launch->lock);
    launch->state.store(NamedThread::State::Stopped);
  }
  launch->changed.notify_all();
}

}  // namespace

void SetThreadControlsForTests(const ThreadControls* testControls) {
  controls = testControls ? testControls : &realControls;
  affinityProbed = false;
  systemMask.reset();
  affinityCount = 1;
}

NamedObject::NamedObject(std::u16string_view name)
    : name_(name.substr(0, std::min(name.size(), kMaxName))) {}

void NamedObject::Describe() const {
  if (activeLog) activeLog->WriteLine(u"    '%s'", name_);
}

LiveThreadMember::LiveThreadMember(NamedThread* self) : self_(self) { Threads().push_back(self); }

LiveThreadMember::~LiveThreadMember() {
  auto& list = Threads();
  const auto it = std::find(list.begin(), list.end(), self_);
  if (it != list.end()) list.erase(it);
}

const std::vector<NamedThread*>& LiveThreadList() { return Threads(); }

int32_t NamedThread::LiveLaunchRecordsForTests() { return liveLaunchRecords.load(); }

NamedThread* NamedThread::Create(std::u16string_view name, ThreadBody body, void* userData) {
  LogMessage(1, u"Creating %s '%s'", u"Thread", name.substr(0, std::min(name.size(), kMaxName)));
  LevelScope level;
  return new NamedThread(name, body, userData);
}

void NamedThread::Destroy(NamedThread*& thread) {
  if (!thread) return;
  LogMessage(1, u"Destroying %s '%s'", u"Thread", thread->Name());
  LevelScope level;
  delete thread;
  thread = nullptr;
}

NamedThread::NamedThread(std::u16string_view name, ThreadBody body, void* userData)
    : NamedObject(name),
      LiveThreadMember(this),
      body_(body),
      userData_(userData),
      launch_(std::make_shared<Launch>()),
      stackSize_(kStackSize) {
  if (affinityProbed) return;
  ProcessorMask mask;
  if (!controls->readProcessMask(mask)) {
    ReportWarning(u"Couldn't get system processor mask - assuming single processor");
    affinityCount = 1;  // probed again by the next construction
    return;
  }
  systemMask = mask;
  affinityCount = mask.count();
  affinityProbed = true;
}

NamedThread::~NamedThread() {
  if (GetState() != State::Stopped) {
    ThreadLine(u"... wasn't stopped - exiting now");
    Stop();
  }
  JoinFinished();
}

NamedThread::State NamedThread::GetState() const { return launch_->state.load(); }

int32_t NamedThread::ExitCode() const { return launch_->exitCode.load(); }

void NamedThread::ThreadLine(std::u16string_view message) const {
  if (activeLog && logVerbosity >= 1) {
    activeLog->WriteTaggedLine(u"THD", u"%s '%s'", Cut(std::u16string(message)), Name());
  }
}

void NamedThread::ErrorLine(std::u16string_view message) const {
  if (activeLog) activeLog->WriteTaggedLine(u"THD", u"%s", Cut(std::u16string(message)));
}

// Only for a thread whose body has returned: the join waits for the last few instructions.
void NamedThread::JoinFinished() { system_.Join(); }

bool NamedThread::Start() {
  ThreadLine(u"starting thread");
  if (GetState() != State::Stopped) {
    // A second launch would lose the running thread's handle.
    ErrorLine(FormatText(u"*** Couldn't start thread '%s' - already running", Name()));
    return false;
  }
  JoinFinished();

  auto next = std::make_shared<Launch>();
  next->exitCode.store(launch_->exitCode.load());
  next->body = body_;
  next->userData = userData_;
  next->name = Name().View();
  // Running before the launch: the thread's own "stopped" can only come after it.
  next->state.store(State::Running);

  auto* handed = new std::shared_ptr<Launch>(next);
  const int err = system_.Start(ThreadEntry, handed, stackSize_);
  if (err != 0) {
    delete handed;
    LogMessage(1, u"*** failed to launch *** (err %d)", err);
    return false;
  }
  launch_ = std::move(next);
  {
    std::unique_lock<std::mutex> hold(launch_->lock);
    launch_->changed.wait(hold, [this] { return launch_->tid.load() != 0; });
  }
  threadId_ = launch_->tid.load();

  LevelScope level;
  SetPriority(priority_);
  SetProcessor(processor_);
  return true;
}

bool NamedThread::Resume() {
  if (GetState() == State::Stopped) {
    LogMessage(1, u"(called Resume() on a stopped thread - Start()ing instead)");
    return Start();
  }
  ThreadLine(u"");
  LogMessage(1, u"resuming thread '%s'", Name());
  State suspended = State::Suspended;
  // Threads are launched running and never suspended, so leaving that state needs no
  // platform call.
  if (!launch_->state.compare_exchange_strong(suspended, State::Running)) {
    ErrorLine(FormatText(u"*** Couldn't resume thread '%s' - wasn't suspended", Name()));
    return false;
  }
  return true;
}

bool NamedThread::SetPriority(int32_t priority) {
  LogMessage(1, u"setting thread '%s' priority to %i", Name(), priority);
  priority_ = priority;
  if (!system_.Started()) {
    LogMessage(1, u"... thread not yet started - skipping");
    return false;
  }
  if (!controls->setPriority(threadId_, priority)) {
    // A body that has already returned leaves no thread to change; that is no error.
    if (GetState() == State::Stopped) return false;
    ErrorLine(FormatText(u"*** Couldn't set priority for thread '%s' ***", Name()));
    return false;
  }
  return true;
}

bool NamedThread::SetProcessor(int32_t index) {
  if (affinityCount <= 1) {
    processor_ = index;
    return true;
  }
  if (index == -1) {
    processor_ = index;
    if (system_.Started()) controls->setAffinity(threadId_, systemMask);
    return true;
  }
  if (index < 0 || index > 31 || !systemMask.test(static_cast<size_t>(index))) {
    ReportWarning(u"Thread '%s' can't be assigned to non-existant processor '%i'", Name(), index);
    return false;
  }
  processor_ = index;
  if (system_.Started()) {
    ProcessorMask one;
    one.set(static_cast<size_t>(index));
    controls->setAffinity(threadId_, one);
  }
  return true;
}

void NamedThread::Signal() {
  if (GetState() == State::Stopped) return;
  ThreadLine(u"signalling thread");
  LevelScope level;
  launch_->stopRequest.store(true);
  if (GetState() == State::Suspended) Resume();
}

int32_t NamedThread::Stop() {
  if (GetState() == State::Stopped) {
    JoinFinished();
    return ExitCode();
  }
  ThreadLine(u"exiting thread");
  LevelScope level;
  Signal();
  if (GetState() == State::Suspended) Resume();
  {
    std::unique_lock<std::mutex> hold(launch_->lock);
    launch_->changed.wait_for(hold, std::chrono::milliseconds(graceMs_),
                              [this] { return launch_->state.load() == State::Stopped; });
  }
  if (GetState() != State::Stopped) {
    ErrorLine(FormatText(u"thread '%s' didn't respond - terminating", Name()));
    // The thread is ended without its cooperation (on Linux only at its next cancellation
    // point) and keeps its own launch record. The object takes a fresh record, so nothing that
    // thread may still write is seen here, and the exit code keeps its value.
    system_.ForceEnd();
    auto abandoned = std::make_shared<Launch>();
    abandoned->exitCode.store(launch_->exitCode.load());
    abandoned->stopRequest.store(true);
    launch_ = std::move(abandoned);
  } else {
    JoinFinished();
  }
  if (activeLog) LogMessage(1, u"thread exited with code %i", ExitCode());
  return ExitCode();
}
