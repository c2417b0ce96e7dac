/*
 * Checks that one priority step is worth minus five nice steps, clamped to -20..19: priority -15
 * gives 19, not 75.
 */
#include "platform/linux/ThreadNice.h"

#include <gtest/gtest.h>

namespace {

TEST(ThreadNiceTest, FiveNiceStepsPerPriorityStepWithinTheNiceRange) {
  struct Row {
    int32_t priority, nice;
  };
  for (const Row row :
       {Row{-2, 10}, Row{0, 0}, Row{-1, 5}, Row{1, -5}, Row{2, -10}, Row{-15, 19}, Row{15, -20}}) {
    EXPECT_EQ(NiceForPriority(row.priority), row.nice) << row.priority;
  }
}

}  // namespace
