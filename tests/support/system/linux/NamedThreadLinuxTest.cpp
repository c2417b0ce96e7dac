// Named threads as Linux runs them: the name and nice value the kernel shows, the binding it
// keeps, and the forced end of a body that ignores its stop request, which glibc's cancellation
// carries out at the body's next cancellation point, so the thread may outlive its object.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <string>

#include "support/system/NamedThread.h"
#include "support/system/ThreadWork.h"
#include "support/text/LogFile.h"

#if defined(__SANITIZE_THREAD__)
#define QB_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QB_THREAD_SANITIZER 1
#endif
#endif

namespace {

using threadtest::WaitUntil;

// The shared work, plus what only Linux shows or does: the name the kernel holds, and bodies
// that ignore the stop request.
struct Work : threadtest::Work {
  enum Extra { None, IgnoreStop, SpinUntilReleased } extra = None;
  std::atomic<bool> unwound{false};
  std::atomic<bool> release{false};
  std::atomic<bool> sawStop{false};
  char osName[32] = {};
};

struct UnwindFlag {
  std::atomic<bool>* flag;
  ~UnwindFlag() { flag->store(true); }
};

int32_t WorkBody(const std::atomic<bool>* stopRequest, void* userData) {
  auto* work = static_cast<Work*>(userData);
  pthread_getname_np(pthread_self(), work->osName, sizeof(work->osName));
  switch (work->extra) {
    case Work::None: break;
    case Work::IgnoreStop: {
      work->started = true;
      const UnwindFlag guard{&work->unwound};  // runs when the cancellation unwinds the stack
      // usleep, not an inline sleep_for: GCC 12's AddressSanitizer trips over the stale stack
      // poison that an unwound instrumented frame leaves behind.
      for (;;) usleep(1000);
    }
    case Work::SpinUntilReleased:
      work->started = true;
      // No cancellation point: the thread outlives its object and reads its stop request late.
      while (!work->release.load()) sched_yield();
      work->sawStop = stopRequest->load();
      return work->result;
  }
  return threadtest::RunWork(stopRequest, *work);
}

class NamedThreadLinuxTest : public threadtest::ThreadFixture {};

TEST_F(NamedThreadLinuxTest, TheKernelShowsTheNameAndTheLowestPriority) {
  Work work;
  NamedThread* thread = NamedThread::Create(u"worker", WorkBody, &work);
  ASSERT_TRUE(thread->Start());
  ASSERT_TRUE(WaitUntil([&] { return work.started.load(); }));
  EXPECT_EQ(std::string(work.osName), "worker");
  errno = 0;
  EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(thread->ThreadId())),
            10);  // lowest, by Start
  EXPECT_EQ(errno, 0);
  NamedThread::Destroy(thread);
}

TEST_F(NamedThreadLinuxTest, BodyIgnoringTheStopRequestIsCancelled) {
#ifdef QB_THREAD_SANITIZER
  // The cancellation unwinds from glibc's cancellation signal handler, after which
  // ThreadSanitizer no longer sees that thread's synchronisation and reports false races.
  // The forced stop itself is still covered by ThreadOutlivingItsObjectWritesOnlyItsOwnRecord.
  GTEST_SKIP() << "ThreadSanitizer does not model pthread_cancel";
#endif
  OpenLog(0);  // the error line is written whatever the verbosity
  Work first;
  first.mode = Work::ReturnAtOnce;
  first.result = 5;
  NamedThread* thread = NamedThread::Create(u"stubborn", WorkBody, &first);
  thread->SetStopGraceForTests(100);
  ASSERT_TRUE(thread->Start());
  ASSERT_EQ(thread->Stop(), 5);

  Work work;
  work.extra = Work::IgnoreStop;
  work.result = 99;
  NamedThread* second = NamedThread::Create(u"deaf", WorkBody, &work);
  second->SetStopGraceForTests(100);
  ASSERT_TRUE(second->Start());
  ASSERT_TRUE(WaitUntil([&] { return work.started.load(); }));
  EXPECT_EQ(second->Stop(), 0);  // the exit code of a body that never returned
  EXPECT_EQ(second->GetState(), NamedThread::State::Stopped);
  EXPECT_EQ(second->Stop(), 0);
  NamedThread::Destroy(second);
  // The cancellation unwinds the body's stack at its next sleep.
  EXPECT_TRUE(WaitUntil([&] { return work.unwound.load(); }));
  EXPECT_EQ(LogText(), "THD : ... thread 'deaf' didn't respond - terminating\n");
  NamedThread::Destroy(thread);
}

TEST_F(NamedThreadLinuxTest, ThreadOutlivingItsObjectWritesOnlyItsOwnRecord) {
  Work work;
  work.extra = Work::SpinUntilReleased;
  work.result = 3;
  NamedThread* thread = NamedThread::Create(u"spinner", WorkBody, &work);
  thread->SetStopGraceForTests(50);
  ASSERT_TRUE(thread->Start());
  ASSERT_TRUE(WaitUntil([&] { return work.started.load(); }));
  EXPECT_EQ(thread->Stop(), 0);
  NamedThread::Destroy(thread);
  EXPECT_EQ(NamedThread::LiveLaunchRecordsForTests(),
            baseRecords_ + 1);  // still held by the thread
  // The body now reads its stop request and returns: memory the deleted object never owned.
  work.release = true;
  EXPECT_TRUE(WaitUntil([&] { return NamedThread::LiveLaunchRecordsForTests() == baseRecords_; }));
  EXPECT_TRUE(work.sawStop.load());
}

TEST_F(NamedThreadLinuxTest, RealBindingFollowsTheProcessMask) {
  cpu_set_t process;
  CPU_ZERO(&process);
  ASSERT_EQ(sched_getaffinity(0, sizeof(process), &process), 0);
  if (CPU_COUNT(&process) < 2) GTEST_SKIP() << "one processor: binding is left alone";
  int first = 0;
  while (!CPU_ISSET(first, &process)) ++first;
  Work work;
  NamedThread* thread = NamedThread::Create(u"real", WorkBody, &work);
  ASSERT_TRUE(thread->Start());
  ASSERT_TRUE(thread->SetProcessor(first));
  cpu_set_t bound;
  CPU_ZERO(&bound);
  ASSERT_EQ(sched_getaffinity(thread->ThreadId(), sizeof(bound), &bound), 0);
  EXPECT_EQ(CPU_COUNT(&bound), 1);
  EXPECT_TRUE(CPU_ISSET(first, &bound));
  ASSERT_TRUE(thread->SetProcessor(-1));
  ASSERT_EQ(sched_getaffinity(thread->ThreadId(), sizeof(bound), &bound), 0);
  EXPECT_TRUE(CPU_EQUAL(&bound, &process));
  NamedThread::Destroy(thread);
}

TEST_F(NamedThreadLinuxTest, TheKernelHoldsFifteenBytesOfTheName) {
  struct Row {
    std::u16string name;
    std::string os;
  };
  const Row rows[] = {
      {u"QBrook0", "QBrook0"},
      {std::u16string(40, u'n'), std::string(15, 'n')},
      {u"\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9",
       "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"},  // 14 bytes: no split sequence
  };
  for (const Row& row : rows) {
    Work work;
    work.mode = Work::ReturnAtOnce;
    NamedThread* thread = NamedThread::Create(row.name, WorkBody, &work);
    ASSERT_TRUE(thread->Start());
    ASSERT_TRUE(WaitUntil([&] { return work.started.load(); }));
    EXPECT_EQ(std::string(work.osName), row.os);
    NamedThread::Destroy(thread);
  }
}

}  // namespace
