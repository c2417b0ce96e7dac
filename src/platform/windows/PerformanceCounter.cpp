/*
 * A difference of two CounterValue results divided by CounterFrequency is seconds; a frequency of
 * 0 must be ruled out first.
 */
#include "platform/PerformanceCounter.h"

#include "platform/windows/WinApi.h"

uint64_t CounterFrequency() {
  LARGE_INTEGER frequency;
  if (!QueryPerformanceFrequency(&frequency)) return 0;
  return static_cast<uint64_t>(frequency.QuadPart);
}

uint64_t CounterValue() {
  LARGE_INTEGER value;
  QueryPerformanceCounter(&value);
  return static_cast<uint64_t>(value.QuadPart);
}

uint32_t TickCount() { return GetTickCount(); }
