#pragma once
// The system's clocks as the timer reads them.
#include <cstdint>

/// Counts per second of the high-resolution counter; 0 when there is none.
uint64_t CounterFrequency();
/// The counter now.
uint64_t CounterValue();
/// Milliseconds since the system started, wrapping at 2^32.
uint32_t TickCount();
