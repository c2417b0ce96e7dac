#include "platform/SystemThread.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "platform/Utf.h"
#include "platform/linux/SignalHandler.h"
#include "platform/linux/ThreadNice.h"

static_assert(sizeof(pthread_t) <= sizeof(uint64_t), "a pthread_t is kept in 64 bits");

namespace {

// Linux thread names hold 15 bytes.
constexpr size_t kNameBytes = 15;

struct StartRecord {
  SystemThread::Entry entry;
  void* arg;
};

void* Trampoline(void* start) {
  const StartRecord s = *static_cast<StartRecord*>(start);
  delete static_cast<StartRecord*>(start);
  s.entry(s.arg);
  return nullptr;
}

pthread_t HandleOf(uint64_t handle) { return static_cast<pthread_t>(handle); }

}  // namespace

int SystemThread::Start(Entry entry, void* arg, size_t stackBytes) {
  pthread_attr_t attr;
  int err = pthread_attr_init(&attr);
  if (err != 0) return err;
  err = pthread_attr_setstacksize(&attr, stackBytes);
  if (err == 0) {
    auto* start = new StartRecord{entry, arg};
    pthread_t thread;
    // The new thread starts with the console's signals blocked, so they always reach the main
    // thread, which alone draws and so alone may act on them.
    sigset_t mask = ConsoleSignals();
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &mask, &previous);
    err = pthread_create(&thread, &attr, Trampoline, start);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (err != 0) {
      delete start;
    } else {
      handle_ = static_cast<uint64_t>(thread);
      started_ = true;
    }
  }
  pthread_attr_destroy(&attr);
  return err;
}

void SystemThread::Join() {
  if (!started_) return;
  pthread_join(HandleOf(handle_), nullptr);
  started_ = false;
  handle_ = 0;
}

void SystemThread::ForceEnd() {
  if (!started_) return;
  pthread_cancel(HandleOf(handle_));
  pthread_detach(HandleOf(handle_));
  started_ = false;
  handle_ = 0;
}

void NameThisThread(std::u16string_view name) {
  // UTF-8, cut without splitting a sequence.
  std::string bytes = EncodeBytes(name);
  if (bytes.size() > kNameBytes) {
    size_t cut = kNameBytes;
    while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80) --cut;
    bytes.resize(cut);
  }
  pthread_setname_np(pthread_self(), bytes.c_str());
}

int32_t ThisThreadId() { return static_cast<int32_t>(gettid()); }

bool ReadProcessMask(ProcessorMask& mask) {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(getpid(), sizeof(set), &set) != 0) return false;
  mask.reset();
  for (size_t i = 0; i < mask.size() && i < CPU_SETSIZE; ++i) {
    if (CPU_ISSET(i, &set)) mask.set(i);
  }
  return true;
}

bool SetPriorityOfThread(int32_t tid, int32_t priority) {
  return setpriority(PRIO_PROCESS, static_cast<id_t>(tid), NiceForPriority(priority)) == 0;
}

// By kernel thread id rather than pthread_setaffinity_np: the latter, on a thread that has
// ended but is not yet joined, can reach the calling thread instead.
bool BindThreadTo(int32_t tid, const ProcessorMask& mask) {
  cpu_set_t set;
  CPU_ZERO(&set);
  for (size_t i = 0; i < mask.size() && i < CPU_SETSIZE; ++i) {
    if (mask.test(i)) CPU_SET(i, &set);
  }
  return sched_setaffinity(static_cast<pid_t>(tid), sizeof(set), &set) == 0;
}
