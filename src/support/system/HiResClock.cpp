/*
 * Measures elapsed milliseconds from a stored mark, using a fast counter when its rate allows and
 * a tick count otherwise. The first construction picks between them and keeps the choice in
 * process-wide state. Later marks and readings use that state without locking, relying on a
 * constructor having set it up.
 */
#include "support/system/HiResClock.h"

#include <atomic>
#include <mutex>

#include "platform/PerformanceCounter.h"

namespace {

// The system's own counter and tick count.
class SystemSource final : public ClockSource {
 public:
  uint64_t CounterFrequency() override { return ::CounterFrequency(); }
  uint64_t CounterValue() override { return ::CounterValue(); }
  uint32_t TickCount() override { return ::TickCount(); }
};

SystemSource systemSource;

struct ClockState {
  ClockSource* source = &systemSource;
  bool counterPresent = false;
  uint64_t countsPerMs = 0;
};

ClockState state;
std::atomic<bool> initialised{false};
std::mutex initLock;

void InitialiseOnce() {
  // The acquire pairs with the release store below: a thread that sees true also sees the finished
  // state and can skip the lock.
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
  state.source = source ? source : &systemSource;
  initialised.store(false, std::memory_order_release);
}

HiResClock::HiResClock() {
  InitialiseOnce();
  start_ = ReadMark();
}

void HiResClock::Restart() { start_ = ReadMark(); }

uint32_t HiResClock::ElapsedMs() const {
  if (state.counterPresent) return static_cast<uint32_t>((ReadMark() - start_) / state.countsPerMs);
  // Unsigned 32-bit subtraction stays right across one wrap of the tick count: from 0xFFFFFFF0 to
  // 0x10 is 32 ms.
  return static_cast<uint32_t>(ReadMark()) - static_cast<uint32_t>(start_);
}
