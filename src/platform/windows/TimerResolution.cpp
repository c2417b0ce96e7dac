#include "platform/TimerResolution.h"

// clang-format off
#include "platform/windows/WinApi.h"  // first: timeapi.h builds on its types
#include <timeapi.h>
// clang-format on

TimerResolution::TimerResolution() : held_(timeBeginPeriod(1) == TIMERR_NOERROR) {}

TimerResolution::~TimerResolution() {
  if (held_) timeEndPeriod(1);
}
