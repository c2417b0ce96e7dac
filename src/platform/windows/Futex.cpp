/*
 * Lets a thread sleep until a 32-bit word changes; a waker stores the new value first, then wakes
 * that address.
 */
#include "platform/Futex.h"

// clang-format off
#include "platform/windows/WinApi.h"  // first: synchapi.h builds on its types
#include <synchapi.h>
// clang-format on

static_assert(sizeof(std::atomic<int32_t>) == sizeof(int32_t) &&
                  std::atomic<int32_t>::is_always_lock_free,
              "an address wait needs a plain 32-bit word");

// This can return while `word` still equals `expected`, so callers must test it again.
void FutexWait(const std::atomic<int32_t>& word, int32_t expected, uint32_t timeoutMs) {
  WaitOnAddress(const_cast<std::atomic<int32_t>*>(&word), &expected, sizeof expected, timeoutMs);
}

void FutexWakeAll(std::atomic<int32_t>& word) { WakeByAddressAll(&word); }
