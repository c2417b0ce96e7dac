#pragma once
// The system timer's resolution, raised to 1 ms while the program runs, so that the short sleeps
// of the check loop, the workers and the banner last what they ask for.

/// Holds one 1 ms resolution request for its lifetime (Windows: timeBeginPeriod(1), released
/// with timeEndPeriod(1); Linux sleeps are that precise already and nothing is asked).
class TimerResolution {
 public:
  TimerResolution();
  ~TimerResolution();
  TimerResolution(const TimerResolution&) = delete;
  TimerResolution& operator=(const TimerResolution&) = delete;

 private:
  [[maybe_unused]] bool held_ = false;  // a request was granted and is to be released
};
