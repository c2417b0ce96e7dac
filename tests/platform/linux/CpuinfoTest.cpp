/*
 * Checks what is learned about the processor and the kernel. Fixed text goes through CpuinfoField,
 * ParseMhz and ParseRelease, so those results do not depend on the machine. ReadProbeSources is
 * then compared with the affinity mask that the running system reports.
 */
#include "platform/linux/Cpuinfo.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <string>

#include "platform/SystemInfo.h"

namespace {

// The second processor has another name and clock, so a search that does not stop at the first
// match gives a visibly wrong result.
constexpr char kTwoProcessors[] =
    "processor\t: 0\n"
    "vendor_id\t: GenuineIntel\n"
    "model\t\t: 85\n"
    "model name\t: Intel(R) Xeon(R) Gold 6148 CPU @ 2.40GHz\n"
    "cpu MHz\t\t: 2399.996\n"
    "\n"
    "processor\t: 1\n"
    "model name\t: Second one\n"
    "cpu MHz\t\t: 1000.000\n";

TEST(CpuinfoTest, NameAndClockOfTheFirstProcessor) {
  struct Row {
    const char* what;
    std::string cpuinfo;
    bool named;
    std::string name;
    bool clocked;
    uint32_t mhz;
  };
  // One blank after the colon is dropped and the others stay, at the end too: three blanks before
  // AMD become two. The clock is rounded, 2399.996 to 2400. A key has to match whole, so "model
  // name extra" does not count as "model name".
  const Row rows[] = {
      {"first processor wins", kTwoProcessors, true, "Intel(R) Xeon(R) Gold 6148 CPU @ 2.40GHz",
       true, 2400},
      {"blanks after the colon kept but one", "model name\t:   AMD  Ryzen \ncpu MHz : 3600\n", true,
       "  AMD  Ryzen ", true, 3600},
      {"no name, no clock", "processor\t: 0\nBogoMIPS\t: 50.00\n", false, "", false, 0},
      {"a key that only starts alike", "model name extra\t: Wrong\ncpu MHz\t: junk\n", false, "",
       false, 0},
      {"empty text", "", false, "", false, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::string value;
    EXPECT_EQ(CpuinfoField(row.cpuinfo, "model name", value), row.named);
    if (row.named) {
      EXPECT_EQ(value, row.name);
    }
    uint32_t mhz = 0;
    // Both steps must succeed for a clock: "junk" is found as a field but refused as a number, and
    // mhz has to stay 0.
    const bool clocked = CpuinfoField(row.cpuinfo, "cpu MHz", value) && ParseMhz(value, mhz);
    EXPECT_EQ(clocked, row.clocked);
    EXPECT_EQ(mhz, row.mhz);
  }
}

TEST(CpuinfoTest, KernelReleaseNumbers) {
  struct Row {
    std::string release;
    uint32_t major, minor, build;
  };
  // Each number ends at the first character that is not a digit, so "133+" gives 133, and parts
  // that the release does not have stay 0.
  const Row rows[] = {
      {"6.1.0-18-amd64", 6, 1, 0}, {"5.15.133+", 5, 15, 133}, {"6.8", 6, 8, 0}, {"weird", 0, 0, 0}};
  for (const Row& row : rows) {
    uint32_t parts[3] = {0, 0, 0};
    ParseRelease(row.release, parts);
    EXPECT_EQ(parts[0], row.major) << row.release;
    EXPECT_EQ(parts[1], row.minor) << row.release;
    EXPECT_EQ(parts[2], row.build) << row.release;
  }
}

TEST(CpuinfoTest, SourcesCountThisProcessesProcessors) {
  cpu_set_t set;
  CPU_ZERO(&set);
  ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
  const ProbeSources sources = ReadProbeSources();
  // The active count follows the processors this process may run on, which can be fewer than those
  // online, as under taskset or in a container.
  EXPECT_EQ(sources.activeCount, static_cast<uint32_t>(CPU_COUNT(&set)));
  EXPECT_GE(sources.onlineCount, sources.activeCount);
  EXPECT_TRUE(sources.processorReadable);
  EXPECT_TRUE(sources.versionKnown);
  EXPECT_EQ(sources.osName.substr(0, 6), u"Linux ");
}

TEST(CpuinfoTest, ANarrowedAffinityMaskIsCounted) {
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  int first = -1;
  for (int cpu = 0; cpu < CPU_SETSIZE && first < 0; ++cpu) {
    // Processor 0 may be outside the allowed set, so the first one inside it is taken.
    if (CPU_ISSET(cpu, &saved)) first = cpu;
  }
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const ProbeSources sources = ReadProbeSources();
  // The old mask is restored before the check, so that later tests in this process do not stay
  // confined to one processor.
  sched_setaffinity(0, sizeof saved, &saved);
  EXPECT_EQ(sources.activeCount, 1u);
}

}  // namespace
