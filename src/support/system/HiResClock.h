#pragma once
#include <cstdint>

/// Elapsed wall time in milliseconds from a start mark (the system's performance counter).
class HiResClock {
 public:
  /// Initialises the process-wide clock state on first use, then takes the start mark.
  HiResClock();
  void Restart();
  uint32_t ElapsedMs() const;
  uint64_t StartMark() const { return start_; }

 private:
  uint64_t start_ = 0;
};

/// Where the clock's readings come from. The real one is the system's (platform/
/// PerformanceCounter.h), whose counter is always present, so the tick count is never used
/// outside tests.
class ClockSource {
 public:
  virtual ~ClockSource() = default;
  /// Counts per second of the counter; 0 when there is none.
  virtual uint64_t CounterFrequency() = 0;
  virtual uint64_t CounterValue() = 0;
  /// Milliseconds since some start, wrapping at 2^32.
  virtual uint32_t TickCount() = 0;
};

/// Installs a source (null restores the real one) and forgets the one-time initialisation,
/// so the next HiResClock chooses again. Tests only, with no clock in use on another thread.
void SetClockSourceForTests(ClockSource* source);
