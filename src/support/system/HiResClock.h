#pragma once
#include <cstdint>

/// Elapsed wall time in milliseconds from a start mark (CLOCK_MONOTONIC as the counter).
class HiResClock {
 public:
  HiResClock();
  void Restart();
  uint32_t ElapsedMs() const;
  uint64_t StartMark() const { return start_; }

 private:
  uint64_t start_ = 0;
};
