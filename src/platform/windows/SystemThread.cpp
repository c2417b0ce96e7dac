#include "platform/SystemThread.h"

#include <process.h>

#include <limits>

#include "platform/windows/WideText.h"
#include "platform/windows/WinApi.h"

namespace {

// The thread's exit code when it is ended without its cooperation.
constexpr DWORD kForcedExitCode = 911;

struct StartRecord {
  SystemThread::Entry entry;
  void* arg;
};

unsigned __stdcall Trampoline(void* start) {
  const StartRecord s = *static_cast<StartRecord*>(start);
  delete static_cast<StartRecord*>(start);
  s.entry(s.arg);
  return 0;
}

HANDLE HandleOf(uint64_t handle) {
  return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(handle));
}

// Opens a thread of this process by id for the given access; null when it is gone.
HANDLE OpenById(int32_t tid, DWORD access) {
  return OpenThread(access, FALSE, static_cast<DWORD>(tid));
}

}  // namespace

int SystemThread::Start(Entry entry, void* arg, size_t stackBytes) {
  // The runtime takes 32 bits of size: a larger stack would silently become another size.
  if (stackBytes > std::numeric_limits<unsigned>::max()) return ERROR_NOT_ENOUGH_MEMORY;
  auto* start = new StartRecord{entry, arg};
  unsigned id = 0;
  // The runtime's launch, so the runtime is ready for the thread; the size is what is reserved.
  const uintptr_t thread = _beginthreadex(nullptr, static_cast<unsigned>(stackBytes), Trampoline,
                                          start, STACK_SIZE_PARAM_IS_A_RESERVATION, &id);
  if (thread == 0) {
    const DWORD error = GetLastError();
    delete start;
    return error != 0 ? static_cast<int>(error) : -1;
  }
  handle_ = static_cast<uint64_t>(thread);
  started_ = true;
  return 0;
}

void SystemThread::Join() {
  if (!started_) return;
  WaitForSingleObject(HandleOf(handle_), INFINITE);
  CloseHandle(HandleOf(handle_));
  started_ = false;
  handle_ = 0;
}

void SystemThread::ForceEnd() {
  if (!started_) return;
  TerminateThread(HandleOf(handle_), kForcedExitCode);
  CloseHandle(HandleOf(handle_));
  started_ = false;
  handle_ = 0;
}

void NameThisThread(std::u16string_view name) {
  // Windows 10 1607 and later name threads; earlier systems (and some emulations) lack the call.
  using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  static const auto setDescription = reinterpret_cast<SetDescription>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
  if (setDescription) setDescription(GetCurrentThread(), WideOf(name).c_str());
}

int32_t ThisThreadId() { return static_cast<int32_t>(GetCurrentThreadId()); }

bool ReadProcessMask(ProcessorMask& mask) {
  DWORD_PTR process = 0, system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) return false;
  // The process's own mask: a thread can only be bound within it.
  mask.reset();
  for (size_t i = 0; i < sizeof(DWORD_PTR) * 8; ++i) {
    if (process & (DWORD_PTR{1} << i)) mask.set(i);
  }
  return true;
}

bool SetPriorityOfThread(int32_t tid, int32_t priority) {
  // The scale is the system's own: -2 is THREAD_PRIORITY_LOWEST, 2 THREAD_PRIORITY_HIGHEST.
  const int value = priority < THREAD_PRIORITY_LOWEST    ? THREAD_PRIORITY_LOWEST
                    : priority > THREAD_PRIORITY_HIGHEST ? THREAD_PRIORITY_HIGHEST
                                                         : priority;
  HANDLE thread = OpenById(tid, THREAD_SET_INFORMATION | THREAD_QUERY_INFORMATION);
  if (thread == nullptr) return false;
  const bool ok = SetThreadPriority(thread, value) != 0;
  CloseHandle(thread);
  return ok;
}

bool BindThreadTo(int32_t tid, const ProcessorMask& mask) {
  DWORD_PTR bits = 0;
  for (size_t i = 0; i < sizeof(DWORD_PTR) * 8; ++i) {
    if (mask.test(i)) bits |= DWORD_PTR{1} << i;
  }
  HANDLE thread = OpenById(tid, THREAD_SET_INFORMATION | THREAD_QUERY_INFORMATION);
  if (thread == nullptr) return false;
  const bool ok = SetThreadAffinityMask(thread, bits) != 0;
  CloseHandle(thread);
  return ok;
}
