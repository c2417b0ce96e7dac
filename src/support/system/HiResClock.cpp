#include "support/system/HiResClock.h"

#include <atomic>
#include <chrono>
#include <mutex>

namespace {

// libstdc++'s steady_clock reads CLOCK_MONOTONIC in nanoseconds.
class MonotonicSource final : public ClockSource {
 public:
  uint64_t CounterFrequency() override { return 1000000000; }
  uint64_t CounterValue() override { return Now(); }
  uint32_t TickCount() override { return static_cast<uint32_t>(Now() / 1000000); }

 private:
  static uint64_t Now() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
  }
};

MonotonicSource monotonic;

struct ClockState {
  ClockSource* source = &monotonic;
  bool counterPresent = false;
  uint64_t countsPerMs = 0;
};

ClockState state;
std::atomic<bool> initialised{false};
std::mutex initLock;

void InitialiseOnce() {
  if (initialised.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> hold(initLock);
  if (initialised.load(std::memory_order_relaxed)) return;
  const uint64_t frequency = state.source->CounterFrequency();
  // Below 1000 counts per second a millisecond would be 0 counts; such a counter is not used.
  state.counterPresent = frequency >= 1000;
  state.countsPerMs = state.counterPresent ? frequency / 1000 : 0;
  initialised.store(true, std::memory_order_release);
}

uint64_t ReadMark() {
  return state.counterPresent ? state.source->CounterValue() : state.source->TickCount();
}

}  // namespace

void SetClockSourceForTests(ClockSource* source) {
  std::lock_guard<std::mutex> hold(initLock);
  state.source = source ? source : &monotonic;
  initialised.store(false, std::memory_order_release);
}

HiResClock::HiResClock() {
  InitialiseOnce();
  start_ = ReadMark();
}

void HiResClock::Restart() { start_ = ReadMark(); }

uint32_t HiResClock::ElapsedMs() const {
  if (state.counterPresent) return static_cast<uint32_t>((ReadMark() - start_) / state.countsPerMs);
  return static_cast<uint32_t>(ReadMark()) - static_cast<uint32_t>(start_);
}
