// Worker threads on Windows: the lowest thread priority, the process's processors, the name the
// system shows, and a body that ignores its stop request ended by force after the grace time.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "platform/windows/WinApi.h"
#include "support/system/NamedThread.h"

namespace {

int32_t UntilStopped(const std::atomic<bool>* stop, void*) {
  while (!stop->load()) Sleep(1);
  return 5;
}

int32_t IgnoresTheStop(const std::atomic<bool>*, void* running) {
  static_cast<std::atomic<bool>*>(running)->store(true);
  for (;;) Sleep(1);
}

TEST(NamedThreadWindowsTest, RunsAtTheLowestPriorityOnTheProcessesProcessors) {
  NamedThread* thread = NamedThread::Create(u"QBrook0", UntilStopped, nullptr);
  ASSERT_TRUE(thread->Start());
  HANDLE handle = OpenThread(THREAD_QUERY_INFORMATION | THREAD_SET_INFORMATION, FALSE,
                             static_cast<DWORD>(thread->ThreadId()));
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(GetThreadPriority(handle), THREAD_PRIORITY_LOWEST);
  DWORD_PTR process = 0, system = 0;
  ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &process, &system));
  if (__builtin_popcountll(process) > 1) {
    // Setting a mask returns the one the thread had: the process's whole mask.
    EXPECT_EQ(SetThreadAffinityMask(handle, process), process);
  }
  using GetDescription = HRESULT(WINAPI*)(HANDLE, PWSTR*);
  const auto getDescription = reinterpret_cast<GetDescription>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
  PWSTR name = nullptr;
  if (getDescription && SUCCEEDED(getDescription(handle, &name)) && name) {
    EXPECT_STREQ(name, L"QBrook0");
    LocalFree(name);
  }
  CloseHandle(handle);
  EXPECT_EQ(thread->Stop(), 5);
  NamedThread::Destroy(thread);
}

TEST(NamedThreadWindowsTest, ABodyThatIgnoresTheStopIsEndedAfterTheGrace) {
  std::atomic<bool> running{false};
  NamedThread* thread = NamedThread::Create(u"stubborn", IgnoresTheStop, &running);
  thread->SetStopGraceForTests(300);
  ASSERT_TRUE(thread->Start());
  while (!running.load()) Sleep(1);
  HANDLE handle = OpenThread(SYNCHRONIZE | THREAD_QUERY_INFORMATION, FALSE,
                             static_cast<DWORD>(thread->ThreadId()));
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(thread->Stop(), 0);  // the body never returned: the exit code keeps its value
  EXPECT_EQ(thread->GetState(), NamedThread::State::Stopped);
  // Terminated, not left running: the system's thread has ended with 911.
  ASSERT_EQ(WaitForSingleObject(handle, 5000), WAIT_OBJECT_0);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(handle, &code));
  EXPECT_EQ(code, 911u);
  CloseHandle(handle);
  NamedThread::Destroy(thread);
}

}  // namespace
