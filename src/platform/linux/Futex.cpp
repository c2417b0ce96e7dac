/*
 * Lets threads of one process sleep on and wake through a 32-bit atomic word. The system call's
 * result is dropped, so after FutexWait a caller can't tell a wake from a timeout or a changed
 * word and has to read the word again.
 */
#include "platform/Futex.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

static_assert(sizeof(std::atomic<int32_t>) == sizeof(int32_t) &&
                  std::atomic<int32_t>::is_always_lock_free,
              "a futex needs a plain 32-bit word");

void FutexWait(const std::atomic<int32_t>& word, int32_t expected, uint32_t timeoutMs) {
  // 1500 ms becomes 1 s and 500000000 ns.
  const timespec timeout{static_cast<time_t>(timeoutMs / 1000),
                         static_cast<long>(timeoutMs % 1000) * 1000000L};
  ::syscall(SYS_futex, reinterpret_cast<const int32_t*>(&word), FUTEX_WAIT_PRIVATE, expected,
            &timeout, nullptr, 0);
}

void FutexWakeAll(std::atomic<int32_t>& word) {
  ::syscall(SYS_futex, reinterpret_cast<int32_t*>(&word), FUTEX_WAKE_PRIVATE, INT32_MAX, nullptr,
            nullptr, 0);
}
