/*
 * Serves the high-resolution counter and the millisecond tick from one monotonic clock, which
 * setting the system's time does not move.
 */
#include "platform/PerformanceCounter.h"

#include <time.h>

namespace {

uint64_t MonotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

}  // namespace

// CLOCK_MONOTONIC in nanoseconds is the counter.
uint64_t CounterFrequency() { return 1000000000; }

uint64_t CounterValue() { return MonotonicNanoseconds(); }

// Wraps to 0 after 2^32 ms, about 49.7 days; unsigned subtraction of two ticks still holds across
// one wrap.
uint32_t TickCount() { return static_cast<uint32_t>(MonotonicNanoseconds() / 1000000); }
