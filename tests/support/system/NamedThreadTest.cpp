/*
 * Runs NamedThread through creation, launch, binding, stop and destruction, mostly on real threads
 * whose body is WorkBody. The fixture supplies the log and the recorded warning boxes, and many
 * tests compare that text with what the thread should have written. Tests that depend on
 * processors or priorities swap the scheduler calls for fakes, which record into the one global
 * that SetUp clears. The fakes have to be in place before Create, because Create itself reads the
 * processor mask. WaitUntil stands between Start and any check that needs the body to have run.
 */
#include "support/system/NamedThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "support/system/ThreadWork.h"
#include "support/text/LogFile.h"
#include "support/text/Warnings.h"

namespace {

using threadtest::WaitUntil;
using threadtest::Work;
using threadtest::WorkBody;

// Fills about 700 KB of its own stack, then adds the last and first bytes, 1 + 1, so the caller
// finds 2 through userData. It ignores the stop flag and returns by itself with exit code 0.
int32_t BigFrameBody(const std::atomic<bool>*, void* userData) {
  volatile char frame[700000];
  std::memset(const_cast<char*>(frame), 1, sizeof(frame));
  *static_cast<int*>(userData) = frame[699999] + frame[0];
  return 0;
}

// Scheduler calls seen by the fake controls.
struct Calls {
  // What the fake mask read returns; the mask is handed over even when this is false.
  bool maskReadable = true;
  ProcessorMask mask;
  int maskReads = 0;
  bool priorityWorks = true;
  // Thread id and priority of each request, in call order; refused requests are recorded too.
  std::vector<std::pair<int32_t, int32_t>> priorities;
  std::vector<std::pair<int32_t, ProcessorMask>> affinities;
};
Calls calls;

// The first two fakes answer with the result chosen in calls, so a test can make the scheduler
// fail; binding succeeds every time.
const ThreadControls fakeControls{
    [](ProcessorMask& mask) {
      ++calls.maskReads;
      mask = calls.mask;
      return calls.maskReadable;
    },
    [](int32_t tid, int32_t priority) {
      calls.priorities.emplace_back(tid, priority);
      return calls.priorityWorks;
    },
    [](int32_t tid, const ProcessorMask& mask) {
      calls.affinities.emplace_back(tid, mask);
      return true;
    },
};

// Processor numbers count from 0, one bit each: Mask({0, 1, 33}) sets bits 0, 1 and 33.
ProcessorMask Mask(std::initializer_list<int> bits) {
  ProcessorMask mask;
  for (int bit : bits) mask.set(static_cast<size_t>(bit));
  return mask;
}

class NamedThreadTest : public threadtest::ThreadFixture {
 protected:
  // The record is global and outlives a test, so it is cleared here; otherwise counts such as
  // maskReads would carry over from the test before.
  void SetUp() override {
    calls = Calls();
    ThreadFixture::SetUp();
  }

  // Call this before NamedThread::Create, which may read the mask at once.
  void UseFakeControls(ProcessorMask mask) {
    calls.mask = mask;
    SetThreadControlsForTests(&fakeControls);
  }
};

// Destroy on a running thread does the whole stop: it signals the body, waits for it and logs the
// exit code, 7 from work.result.
TEST_F(NamedThreadTest, CooperativeStopLogsEveryStep) {
  OpenLog(1);
  Work work;
  work.result = 7;
  NamedThread* thread = NamedThread::Create(u"worker", WorkBody, &work);
  ASSERT_TRUE(thread->Start());
  EXPECT_EQ(thread->GetState(), NamedThread::State::Running);
  ASSERT_TRUE(WaitUntil([&] { return work.started.load(); }));
  // No priority was set here, so this is the default, logged below as -2.
  EXPECT_EQ(thread->Priority(), NamedThread::kLowestPriority);
  NamedThread::Destroy(thread);
  EXPECT_EQ(thread, nullptr);
  EXPECT_EQ(LogText(),
            "THD : Creating Thread 'worker'\n"
            "THD : starting thread 'worker'\n"
            "THD : ... setting thread 'worker' priority to -2\n"
            "THD : Destroying Thread 'worker'\n"
            "THD : ... ... wasn't stopped - exiting now 'worker'\n"
            "THD : ... exiting thread 'worker'\n"
            "THD : ..... signalling thread 'worker'\n"
            "THD : ..... thread exited with code 7\n");
  // The log's nesting is back at its start, so no step was left open.
  EXPECT_EQ(log_->Depth(), 0);
}

TEST_F(NamedThreadTest, BodyThatReturnsOnItsOwn) {
  Work work;
  work.mode = Work::ReturnAtOnce;
  work.result = 5;
  NamedThread* thread = NamedThread::Create(u"quick", WorkBody, &work);
  EXPECT_EQ(thread->Stop(), 0);  // never started
  ASSERT_TRUE(thread->Start());
  ASSERT_TRUE(WaitUntil([&] { return thread->GetState() == NamedThread::State::Stopped; }));
  // Opened only now, so the lines from creation and start are not in it and any text would come
  // from the calls below.
  OpenLog(1);
  EXPECT_EQ(thread->ExitCode(), 5);
  EXPECT_EQ(thread->Stop(), 5);
  EXPECT_EQ(thread->Stop(), 5);
  thread->Signal();
  EXPECT_EQ(LogText(), "");  // a stopped thread writes nothing

  // It can be started again; its exit code stays until the new body returns.
  work.mode = Work::UntilStopped;
  work.result = 6;
  logVerbosity = 0;
  ASSERT_TRUE(thread->Start());
  // The body now runs until it is stopped, so it can't have returned yet: 5 is still the first
  // run's code, and Stop below brings 6.
  EXPECT_EQ(thread->ExitCode(), 5);
  EXPECT_EQ(thread->Stop(), 6);
  NamedThread::Destroy(thread);
}

// Before Start there is no system thread to act on: SetPriority returns false and reaches no
// scheduler call. Start then makes exactly one, with the new thread's id.
TEST_F(NamedThreadTest, PriorityBeforeStartIsKeptAndApplied) {
  UseFakeControls(Mask({0, 1}));
  OpenLog(1);
  Work work;
  NamedThread* thread = NamedThread::Create(u"prio", WorkBody, &work);
  EXPECT_FALSE(thread->SetPriority(-2));
  EXPECT_TRUE(calls.priorities.empty());
  ASSERT_TRUE(thread->Start());
  ASSERT_EQ(calls.priorities.size(), 1u);
  EXPECT_EQ(calls.priorities[0], std::make_pair(thread->ThreadId(), -2));
  EXPECT_NE(thread->ThreadId(), 0);

  // The system's scale is the platform's (ThreadNiceTest); the thread passes its priority on.
  for (const int32_t priority : {0, -1, 1, 2, -15, 15}) {
    // Emptied each round, so a size of 1 means one scheduler call for each SetPriority.
    calls.priorities.clear();
    EXPECT_TRUE(thread->SetPriority(priority));
    ASSERT_EQ(calls.priorities.size(), 1u);
    EXPECT_EQ(calls.priorities[0], std::make_pair(thread->ThreadId(), priority));
  }
  // From here the fake refuses, and the refusal must come back as false and as a log line.
  calls.priorityWorks = false;
  EXPECT_FALSE(thread->SetPriority(2));
  logVerbosity = 0;
  NamedThread::Destroy(thread);
  const std::string text = LogText();
  // Searched for in two pieces, because the loop above wrote its own lines between them.
  EXPECT_NE(text.find("THD : setting thread 'prio' priority to -2\n"
                      "THD : ... thread not yet started - skipping\n"
                      "THD : starting thread 'prio'\n"
                      "THD : ... setting thread 'prio' priority to -2\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("THD : setting thread 'prio' priority to 2\n"
                      "THD : *** Couldn't set priority for thread 'prio' ***\n"),
            std::string::npos)
      << text;
}

// Three refusals for different reasons: 3 is not in the mask, 33 is in it but above 31, and -5 is
// negative. Each shows one warning.
TEST_F(NamedThreadTest, ProcessorBinding) {
  UseFakeControls(Mask({0, 1, 2, 33}));
  Work work;
  NamedThread* thread = NamedThread::Create(u"bound", WorkBody, &work);
  EXPECT_EQ(calls.maskReads, 1);
  EXPECT_FALSE(thread->SetProcessor(3));
  EXPECT_FALSE(thread->SetProcessor(33));  // only processors 0..31 can be chosen
  EXPECT_FALSE(thread->SetProcessor(-5));
  ASSERT_EQ(box_.shown.size(), 3u);
  EXPECT_EQ(box_.shown[0].text, u"Thread 'bound' can't be assigned to non-existant processor '3'");
  EXPECT_EQ(box_.shown[2].text, u"Thread 'bound' can't be assigned to non-existant processor '-5'");
  // Still -1, no chosen processor, since a refused number is not kept. Start therefore binds to
  // the whole mask, 33 included.
  EXPECT_EQ(thread->Processor(), -1);

  ASSERT_TRUE(thread->Start());  // binds to every processor offered
  ASSERT_EQ(calls.affinities.size(), 1u);
  EXPECT_EQ(calls.affinities[0], std::make_pair(thread->ThreadId(), Mask({0, 1, 2, 33})));
  EXPECT_TRUE(thread->SetProcessor(2));
  ASSERT_EQ(calls.affinities.size(), 2u);
  // On a running thread the choice takes effect at once and narrows the binding to one bit.
  EXPECT_EQ(calls.affinities[1].second, Mask({2}));
  EXPECT_EQ(thread->Processor(), 2);

  NamedThread* other = NamedThread::Create(u"other", WorkBody, &work);
  EXPECT_EQ(calls.maskReads, 1);  // probed once per process
  NamedThread::Destroy(other);
  NamedThread::Destroy(thread);
}

// With one bit in the mask there is nothing to choose: SetProcessor reports success even for 3,
// which is not the processor offered, and neither a binding call nor a warning follows.
TEST_F(NamedThreadTest, SingleProcessorMachineIsLeftAlone) {
  UseFakeControls(Mask({5}));
  Work work;
  NamedThread* thread = NamedThread::Create(u"single", WorkBody, &work);
  EXPECT_TRUE(thread->SetProcessor(3));
  ASSERT_TRUE(thread->Start());
  EXPECT_TRUE(thread->SetProcessor(-1));
  EXPECT_TRUE(calls.affinities.empty());
  EXPECT_TRUE(box_.shown.empty());
  NamedThread::Destroy(thread);
}

TEST_F(NamedThreadTest, UnreadableMaskWarnsAndIsProbedAgain) {
  UseFakeControls(Mask({0, 1, 2, 3}));
  calls.maskReadable = false;
  Work work;
  NamedThread* a = NamedThread::Create(u"a", WorkBody, &work);
  EXPECT_TRUE(a->SetProcessor(3));  // assumed single processor: nothing to bind
  NamedThread* b = NamedThread::Create(u"b", WorkBody, &work);
  calls.maskReadable = true;
  NamedThread* c = NamedThread::Create(u"c", WorkBody, &work);
  NamedThread* d = NamedThread::Create(u"d", WorkBody, &work);
  // The reads for a and b fail, the one for c succeeds, and d uses c's result: three reads, two
  // warnings.
  EXPECT_EQ(calls.maskReads, 3);
  ASSERT_EQ(box_.shown.size(), 2u);
  EXPECT_EQ(box_.shown[0].text, u"Couldn't get system processor mask - assuming single processor");
  EXPECT_EQ(box_.shown[1].text, box_.shown[0].text);
  // The mask 0..3 is known now, so 7 is refused, while a's request was accepted without a check.
  EXPECT_FALSE(d->SetProcessor(7));
  for (NamedThread* t : {a, b, c, d}) NamedThread::Destroy(t);
}

TEST_F(NamedThreadTest, ResumeStartsAStoppedThreadAndRefusesARunningOne) {
  OpenLog(1);
  Work work;
  NamedThread* thread = NamedThread::Create(u"res", WorkBody, &work);
  ASSERT_TRUE(thread->Resume());
  EXPECT_EQ(thread->GetState(), NamedThread::State::Running);
  EXPECT_FALSE(thread->Resume());
  EXPECT_FALSE(thread->Start());  // a second launch would lose the running thread
  // Silences Destroy, whose lines would otherwise end up in the exact text compared below.
  logVerbosity = 0;
  NamedThread::Destroy(thread);
  EXPECT_EQ(LogText(),
            "THD : Creating Thread 'res'\n"
            "THD : (called Resume() on a stopped thread - Start()ing instead)\n"
            "THD : starting thread 'res'\n"
            "THD : ... setting thread 'res' priority to -2\n"
            "THD :  'res'\n"
            "THD : resuming thread 'res'\n"
            "THD : *** Couldn't resume thread 'res' - wasn't suspended\n"
            "THD : starting thread 'res'\n"
            "THD : *** Couldn't start thread 'res' - already running\n");
}

TEST_F(NamedThreadTest, FailedLaunchLeavesTheThreadStopped) {
  OpenLog(1);
  Work work;
  NamedThread* thread = NamedThread::Create(u"nolaunch", WorkBody, &work);
  // A stack of half the address range can't be provided, so the launch itself fails.
  thread->SetStackSizeForTests(SIZE_MAX / 2);
  EXPECT_FALSE(thread->Start());
  EXPECT_EQ(thread->GetState(), NamedThread::State::Stopped);
  EXPECT_EQ(thread->ThreadId(), 0);
  EXPECT_FALSE(work.started.load());
  EXPECT_EQ(thread->Stop(), 0);
  NamedThread::Destroy(thread);
  const std::string text = LogText();
  EXPECT_NE(text.find("THD : *** failed to launch *** (err "), std::string::npos) << text;
  // Start gives up before the priority step, as there is no thread to apply it to.
  EXPECT_EQ(text.find("priority"), std::string::npos) << text;
}

TEST_F(NamedThreadTest, StackHoldsTheWorkersFrame) {
  int seen = 0;
  NamedThread* thread = NamedThread::Create(u"deep", BigFrameBody, &seen);
  ASSERT_TRUE(thread->Start());
  ASSERT_TRUE(WaitUntil([&] { return thread->GetState() == NamedThread::State::Stopped; }));
  EXPECT_EQ(thread->Stop(), 0);
  // 1 + 1 from the two ends of the frame: the whole array fitted on the thread's stack.
  EXPECT_EQ(seen, 2);
  NamedThread::Destroy(thread);
}

// A name keeps its first 31 characters: 40 become 31. The limit is not in UTF-8 bytes counted to
// 15, since nine accented letters, 18 bytes, stay whole.
TEST_F(NamedThreadTest, NamesAreCut) {
  struct Row {
    std::u16string name;
    std::u16string kept;
  };
  const Row rows[] = {
      {u"QBrook0", u"QBrook0"},
      {std::u16string(40, u'n'), std::u16string(31, u'n')},
      {u"\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9",
       u"\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9"},
  };
  for (const Row& row : rows) {
    Work work;
    work.mode = Work::ReturnAtOnce;
    NamedThread* thread = NamedThread::Create(row.name, WorkBody, &work);
    EXPECT_EQ(std::u16string(thread->Name().View()), row.kept);
    ASSERT_TRUE(thread->Start());
    ASSERT_TRUE(WaitUntil([&] { return work.started.load(); }));
    NamedThread::Destroy(thread);
  }
}

TEST_F(NamedThreadTest, LiveThreadListAndNullDestroy) {
  OpenLog(0);
  Work work;
  NamedThread* a = NamedThread::Create(u"a", WorkBody, &work);
  NamedThread* b = NamedThread::Create(u"b", WorkBody, &work);
  NamedThread* c = NamedThread::Create(u"c", WorkBody, &work);
  // Threads are listed in the order they were created, and taking b out of the middle keeps that
  // order.
  EXPECT_EQ(LiveThreadList(), (std::vector<NamedThread*>{a, b, c}));
  NamedThread::Destroy(b);
  EXPECT_EQ(b, nullptr);
  NamedThread::Destroy(b);  // nothing
  EXPECT_EQ(LiveThreadList(), (std::vector<NamedThread*>{a, c}));
  a->Describe();
  NamedThread::Destroy(a);
  NamedThread::Destroy(c);
  // At verbosity 0 creation and destruction write nothing, so the one line is from Describe.
  EXPECT_EQ(LogText(), "    'a'\n");
}

}  // namespace
