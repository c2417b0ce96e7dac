#pragma once
// How a thread priority becomes a Linux nice value.
#include <cstdint>

/// The nice value for a priority of -2 (lowest) to 2 (highest): 5 per step, -2 is +10, within
/// the range nice values have (-20 to 19).
int32_t NiceForPriority(int32_t priority);
