/*
 * Scales the priority by -5 in 64 bits, so extreme inputs clamp instead of overflowing.
 */
#include "platform/linux/ThreadNice.h"

#include <algorithm>

int32_t NiceForPriority(int32_t priority) {
  return static_cast<int32_t>(std::clamp<int64_t>(-5 * static_cast<int64_t>(priority), -20, 19));
}
