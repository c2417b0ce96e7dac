#pragma once
// What the named thread's tests share: a body its test steers, and a fixture that records the
// log and the boxes and checks that every thread and launch record is gone after each test.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "fixtures/LogCapture.h"
#include "fixtures/RecordingBox.h"
#include "support/system/NamedThread.h"
#include "support/text/LogFile.h"
#include "support/text/Warnings.h"

namespace threadtest {

// Waits for something another thread does; the limit only turns a hang into a failure.
inline bool WaitUntil(const std::function<bool()>& done) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// What a test body is told to do, and whether it has begun.
struct Work {
  enum Mode { ReturnAtOnce, UntilStopped } mode = UntilStopped;
  int32_t result = 0;
  std::atomic<bool> started{false};
};

inline int32_t RunWork(const std::atomic<bool>* stopRequest, Work& work) {
  work.started = true;
  if (work.mode == Work::UntilStopped) {
    while (!stopRequest->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return work.result;
}

inline int32_t WorkBody(const std::atomic<bool>* stopRequest, void* userData) {
  return RunWork(stopRequest, *static_cast<Work*>(userData));
}

class ThreadFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    SetThreadControlsForTests(nullptr);
    baseRecords_ = NamedThread::LiveLaunchRecordsForTests();
  }
  void TearDown() override {
    if (activeLog) activeLog->Close();
    activeLog = nullptr;
    log_.reset();
    logVerbosity = 0;
    SetThreadControlsForTests(nullptr);
    EXPECT_TRUE(LiveThreadList().empty());
    EXPECT_TRUE(
        WaitUntil([&] { return NamedThread::LiveLaunchRecordsForTests() == baseRecords_; }));
  }

  void OpenLog(uint32_t verbosity) {
    log_ = capture_.Open(IndentStyle::Dots);
    ASSERT_NE(log_, nullptr);
    activeLog = log_.get();
    logVerbosity = verbosity;
  }

  // The log so far, as narrow text (the tests write ASCII only).
  std::string LogText() const { return capture_.Narrow(); }

  fixtures::CurrentRecordingBox box_;
  fixtures::LogCapture capture_;
  std::unique_ptr<LogFile> log_;
  int32_t baseRecords_ = 0;
};

}  // namespace threadtest
