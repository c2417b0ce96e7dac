/*
 * Checks what SystemProbe derives from a ProbeSources, a plain set of texts, counts and readable
 * flags, so most tests need nothing from the real machine. They start from Sources, change the
 * fields in question, build a probe and compare its members. The last two tests use the real
 * system instead, through TheSystemProbe and ReadProbeSources, and compare with the scheduler's
 * own affinity mask.
 */
#include "support/system/SystemProbe.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <string>
#include <vector>

#include "fixtures/RecordingBox.h"

namespace {

// A complete, readable set of sources; a test overrides just what it is about. The affinity and
// online counts differ, 2 and 8, so they can't be mistaken for each other.
ProbeSources Sources(std::string cpuinfo) {
  ProbeSources s;
  s.cpuinfoReadable = true;
  s.cpuinfo = std::move(cpuinfo);
  s.affinityCount = 2;
  s.onlineCount = 8;
  s.totalMemory = 1ull << 34;
  s.unameReadable = true;
  s.release = "6.1.0-18-amd64";
  s.machine = "x86_64";
  return s;
}

// The second processor has another name and clock, so taking the last entry instead of the first
// would show.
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

// The clock is rounded, not cut: 2399.996 gives 2400. A missing or unreadable clock gives 0.
TEST(SystemProbeTest, ProcessorDescriptionFromCpuinfo) {
  struct Row {
    const char* what;
    std::string cpuinfo;
    std::u16string name;
    uint32_t mhz;
  };
  // One blank after the colon belongs to the separator; longer runs shrink to one, so three blanks
  // before AMD leave one. The name is cut at 48 characters: 30 a's and 18 b's, or 47 x's and one
  // blank.
  const Row rows[] = {
      {"first processor wins", kTwoProcessors, u"Intel(R) Xeon(R) Gold 6148 CPU @ 2.40GHz", 2400},
      {"blank runs collapse", "model name\t:   AMD   Ryzen   7  \ncpu MHz : 3600\n",
       u" AMD Ryzen 7 ", 3600},
      {"60 characters keep 48",
       "model name\t: " + std::string(30, 'a') + std::string(30, 'b') + "\n",
       std::u16string(30, u'a') + std::u16string(18, u'b'), 0},
      {"cut before collapsing", "model name\t: " + std::string(47, 'x') + "  yz\n",
       std::u16string(47, u'x') + u" ", 0},
      {"no name, no clock", "processor\t: 0\nBogoMIPS\t: 50.00\n", u"", 0},
      {"a key that only starts alike", "model name extra\t: Wrong\ncpu MHz\t: junk\n", u"", 0},
      {"empty text", "", u"", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Declared before the probe, so it is in place when the constructor might warn.
    fixtures::CurrentRecordingBox box;
    const SystemProbe probe(Sources(row.cpuinfo));
    EXPECT_EQ(std::u16string(probe.processorName), row.name);
    EXPECT_EQ(probe.processorMhz, row.mhz);
    // A missing name or clock is not worth a warning; only an unreadable source is.
    EXPECT_TRUE(box.shown.empty());
  }
}

TEST(SystemProbeTest, UnreadableCpuinfoWarnsAndStillCountsProcessors) {
  fixtures::CurrentRecordingBox box;
  ProbeSources sources = Sources(kTwoProcessors);
  // The text stays filled in, so the empty name below shows that the flag alone decides. The
  // processor count has another source and is still right.
  sources.cpuinfoReadable = false;
  sources.affinityCount = 3;
  const SystemProbe probe(sources);
  ASSERT_EQ(box.shown.size(), 1u);
  EXPECT_EQ(box.shown[0].title, u"Quillbrook WARNING:");
  EXPECT_EQ(box.shown[0].text, u"Couldn't open Processor info reg key");
  EXPECT_EQ(std::u16string(probe.processorName), u"");
  EXPECT_EQ(probe.processorMhz, 0u);
  EXPECT_EQ(probe.activeProcessorCount, 3u);
}

TEST(SystemProbeTest, ProcessorCounts) {
  struct Row {
    uint32_t affinity, online, active, number;
  };
  // The active count follows the affinity and the number follows the online count. Each is raised
  // to 1 when its source gives 0.
  const Row rows[] = {{3, 8, 3, 8}, {1, 1, 1, 1}, {0, 0, 1, 1}, {64, 128, 64, 128}};
  for (const Row& row : rows) {
    ProbeSources sources = Sources(kTwoProcessors);
    sources.affinityCount = row.affinity;
    sources.onlineCount = row.online;
    const SystemProbe probe(sources);
    EXPECT_EQ(probe.activeProcessorCount, row.active) << row.affinity;
    EXPECT_EQ(probe.processorNumber, row.number) << row.online;
  }
}

// Digits are read up to the first other character, so 5.15.133+ gives build 133 and "weird" gives
// 0 throughout. The name stops at 32 characters, which costs the long release its 64bit ending;
// versionDetail still has it.
TEST(SystemProbeTest, OperatingSystemFromTheKernelNames) {
  struct Row {
    bool readable;
    std::string release, machine;
    std::u16string name, detail;
    uint32_t major, minor, build;
  };
  const Row rows[] = {
      {true, "6.1.0-18-amd64", "x86_64", u"Linux 6.1.0-18-amd64 64bit", u"64bit", 6, 1, 0},
      {true, "5.15.133+", "armv7l", u"Linux 5.15.133+", u"32bit", 5, 15, 133},
      {true, "6.8.0-1015-azure-with-a-long-tail", "aarch64", u"Linux 6.8.0-1015-azure-with-a-lo",
       u"64bit", 6, 8, 0},
      {true, "weird", "x86_64", u"Linux weird 64bit", u"64bit", 0, 0, 0},
      {false, "", "", u"(Unknown)", u"", 0, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.release);
    ProbeSources sources = Sources(kTwoProcessors);
    sources.unameReadable = row.readable;
    sources.release = row.release;
    sources.machine = row.machine;
    const SystemProbe probe(sources);
    EXPECT_EQ(std::u16string(probe.osName), row.name);
    EXPECT_EQ(std::u16string(probe.versionDetail), row.detail);
    EXPECT_EQ(probe.majorVersion, row.major);
    EXPECT_EQ(probe.minorVersion, row.minor);
    EXPECT_EQ(probe.buildNumber, row.build);
    EXPECT_EQ(probe.versionInfoAvailable, row.readable);
    // Stays 0 in every row, whether or not the kernel names could be read.
    EXPECT_EQ(probe.osId, 0);
  }
}

TEST(SystemProbeTest, FieldsWithoutALinuxSourceKeepTheirDefaults) {
  const SystemProbe probe(Sources(kTwoProcessors));
  EXPECT_EQ(probe.platformLabel.View(), u"PC");
  EXPECT_EQ(std::u16string(probe.directXLabel), u"DirectX");
  EXPECT_EQ(probe.directXMajor, 0u);
  EXPECT_EQ(probe.directXLetter, u' ');
  EXPECT_EQ(probe.monitorCount, 1);
  // Unlike the fields above, this one has a source: the value from Sources is passed on unchanged.
  EXPECT_EQ(probe.totalPhysicalMemory, 1ull << 34);
}

TEST(SystemProbeTest, TheProbeCountsThisProcessesProcessors) {
  cpu_set_t set;
  CPU_ZERO(&set);
  // Process id 0 means the calling thread.
  ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
  const SystemProbe& probe = TheSystemProbe();
  // Both calls return the same object, so what it holds was counted once.
  EXPECT_EQ(&probe, &TheSystemProbe());
  EXPECT_EQ(probe.activeProcessorCount, static_cast<uint32_t>(CPU_COUNT(&set)));
  EXPECT_GE(probe.processorNumber, probe.activeProcessorCount);
  EXPECT_GT(probe.totalPhysicalMemory, 0u);
}

TEST(SystemProbeTest, ANarrowedAffinityMaskIsCounted) {
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  int first = -1;
  // Looks for a processor this thread may use, since 0 may be outside its mask and binding to a
  // processor that isn't allowed fails.
  for (int cpu = 0; cpu < CPU_SETSIZE && first < 0; ++cpu) {
    if (CPU_ISSET(cpu, &saved)) first = cpu;
  }
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  // Read directly, because the shared probe may have been filled earlier under the full mask.
  const ProbeSources sources = ReadProbeSources();
  // Put back before the checks, so that tests run later in this process don't inherit a single
  // processor.
  sched_setaffinity(0, sizeof saved, &saved);
  EXPECT_EQ(sources.affinityCount, 1u);
  EXPECT_TRUE(sources.cpuinfoReadable);
}

}  // namespace
