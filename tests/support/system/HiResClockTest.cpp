#include "support/system/HiResClock.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

class FakeClockSource : public ClockSource {
 public:
  uint64_t CounterFrequency() override {
    ++frequencyQueries;
    return frequency;
  }
  uint64_t CounterValue() override { return counter; }
  uint32_t TickCount() override { return tick; }

  uint64_t frequency = 0;
  uint64_t counter = 0;
  uint32_t tick = 0;
  int frequencyQueries = 0;
};

class HiResClockTest : public ::testing::Test {
 protected:
  void SetUp() override { SetClockSourceForTests(&source_); }
  void TearDown() override { SetClockSourceForTests(nullptr); }
  FakeClockSource source_;
};

TEST_F(HiResClockTest, CounterArithmetic) {
  struct Row {
    uint64_t frequency, start, now;
    uint32_t elapsed;
  };
  const Row rows[] = {
      {3579545, 1000, 1000 + 3579000, 1000},     // 3579 counts per ms
      {3579545, 1000, 1000 + 3578999, 999},      // rounded down
      {1000000000, 5, 5 + 2500000000ull, 2500},  // the real nanosecond counter
      {1000, 0, 42, 42},                         // the slowest counter still used
      {1000000000, 0, (uint64_t(1) << 32) * 1000000 + 7000000, 7},  // lower 32 bits of the quotient
      {1000000000, UINT64_MAX - 999999, 1000000, 2},                // the 64-bit difference wraps
  };
  for (const Row& row : rows) {
    source_.frequency = row.frequency;
    SetClockSourceForTests(&source_);
    source_.counter = row.start;
    source_.tick = 123;  // never read while the counter is used
    HiResClock clock;
    EXPECT_EQ(clock.StartMark(), row.start);
    EXPECT_EQ(clock.ElapsedMs(), 0u);
    source_.counter = row.now;
    EXPECT_EQ(clock.ElapsedMs(), row.elapsed) << row.frequency << " " << row.now;
  }
}

TEST_F(HiResClockTest, TickCountWithoutACounter) {
  struct Row {
    uint64_t frequency;  // 0, or too slow to give a count per millisecond
    uint32_t start, now, elapsed;
  };
  const Row rows[] = {
      {0, 4294967000u, 704, 1000},  // across the wrap after about 49.7 days
      {0, 100, 100, 0},
      {0, 100, 350, 250},
      {1, 10, 20, 10},
      {999, 4294967295u, 0, 1},
  };
  for (const Row& row : rows) {
    source_.frequency = row.frequency;
    SetClockSourceForTests(&source_);
    source_.tick = row.start;
    source_.counter = 999999999;  // never read without a usable counter
    HiResClock clock;
    EXPECT_EQ(clock.StartMark(), row.start);  // upper half zero
    source_.tick = row.now;
    EXPECT_EQ(clock.ElapsedMs(), row.elapsed) << row.frequency << " " << row.start;
  }
}

TEST_F(HiResClockTest, InitialisesOnceAndRestartTakesANewMark) {
  source_.frequency = 1000000;
  source_.counter = 0;
  HiResClock first;
  source_.frequency = 0;  // a second construction must not look again
  source_.counter = 5000;
  HiResClock second;
  EXPECT_EQ(source_.frequencyQueries, 1);
  EXPECT_EQ(first.ElapsedMs(), 5u);
  EXPECT_EQ(second.ElapsedMs(), 0u);
  source_.counter = 9000;
  first.Restart();
  EXPECT_EQ(first.StartMark(), 9000u);
  EXPECT_EQ(first.ElapsedMs(), 0u);
  source_.counter = 12000;
  EXPECT_EQ(first.ElapsedMs(), 3u);
  EXPECT_EQ(second.ElapsedMs(), 7u);
}

TEST(HiResClockReal, StartsNearZeroAndNeverGoesBack) {
  SetClockSourceForTests(nullptr);
  HiResClock clock;
  const uint32_t a = clock.ElapsedMs();
  const uint32_t b = clock.ElapsedMs();
  EXPECT_LT(a, 60000u);  // never a wrapped huge value
  EXPECT_GE(b, a);
}

}  // namespace
