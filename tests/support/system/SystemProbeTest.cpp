#include "support/system/SystemProbe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/RecordingBox.h"

namespace {

ProbeSources Sources(std::u16string processorName = u"Intel(R) Xeon(R) Gold 6148 CPU @ 2.40GHz") {
  ProbeSources s;
  s.processorReadable = true;
  s.processorName = std::move(processorName);
  s.mhzKnown = true;
  s.processorMhz = 2400;
  s.activeCount = 2;
  s.onlineCount = 8;
  s.totalMemory = 1ull << 34;
  s.versionKnown = true;
  s.osName = u"Linux 6.1.0-18-amd64";
  s.major = 6;
  s.minor = 1;
  s.is64Bit = true;
  return s;
}

TEST(SystemProbeTest, ProcessorDescription) {
  struct Row {
    const char* what;
    std::u16string given;
    std::u16string name;
  };
  const Row rows[] = {
      {"kept as given", u"Intel(R) Xeon(R) Gold 6148 CPU @ 2.40GHz",
       u"Intel(R) Xeon(R) Gold 6148 CPU @ 2.40GHz"},
      {"blank runs collapse", u"  AMD   Ryzen   7  ", u" AMD Ryzen 7 "},
      {"60 characters keep 48", std::u16string(30, u'a') + std::u16string(30, u'b'),
       std::u16string(30, u'a') + std::u16string(18, u'b')},
      {"cut before collapsing", std::u16string(47, u'x') + u"  yz",
       std::u16string(47, u'x') + u" "},
      {"no name", u"", u""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    fixtures::CurrentRecordingBox box;
    const SystemProbe probe(Sources(row.given));
    EXPECT_EQ(std::u16string(probe.processorName), row.name);
    EXPECT_EQ(probe.processorMhz, 2400u);
    EXPECT_TRUE(box.shown.empty());
  }
}

TEST(SystemProbeTest, UnknownClockStaysZero) {
  ProbeSources sources = Sources();
  sources.mhzKnown = false;
  sources.processorMhz = 1234;
  EXPECT_EQ(SystemProbe(sources).processorMhz, 0u);
}

TEST(SystemProbeTest, UnreadableDescriptionWarnsAndStillCountsProcessors) {
  fixtures::CurrentRecordingBox box;
  ProbeSources sources = Sources();
  sources.processorReadable = false;
  sources.activeCount = 3;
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
  const Row rows[] = {{3, 8, 3, 8}, {1, 1, 1, 1}, {0, 0, 1, 1}, {64, 128, 64, 128}};
  for (const Row& row : rows) {
    ProbeSources sources = Sources();
    sources.activeCount = row.affinity;
    sources.onlineCount = row.online;
    const SystemProbe probe(sources);
    EXPECT_EQ(probe.activeProcessorCount, row.active) << row.affinity;
    EXPECT_EQ(probe.processorNumber, row.number) << row.online;
  }
}

TEST(SystemProbeTest, OperatingSystemNameAndDetail) {
  struct Row {
    bool known;
    std::u16string given, servicePack;
    bool is64Bit;
    std::u16string name, detail;
  };
  const Row rows[] = {
      {true, u"Linux 6.1.0-18-amd64", u"", true, u"Linux 6.1.0-18-amd64 64bit", u"64bit"},
      {true, u"Linux 5.15.133+", u"", false, u"Linux 5.15.133+", u"32bit"},
      {true, u"Linux 6.8.0-1015-azure-with-a-long-tail", u"", true,
       u"Linux 6.8.0-1015-azure-with-a-lo", u"64bit"},
      {true, u"Windows Vista", u"Service Pack 2", true, u"Windows Vista 64bit",
       u"64bit, Service Pack 2"},
      {true, u"Windows XP", u"Service Pack 3", false, u"Windows XP", u"32bit, Service Pack 3"},
      {false, u"ignored", u"", true, u"(Unknown)", u""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.given.begin(), row.given.end()));
    ProbeSources sources = Sources();
    sources.versionKnown = row.known;
    sources.osName = row.given;
    sources.servicePack = row.servicePack;
    sources.is64Bit = row.is64Bit;
    sources.osId = 12;
    sources.major = 6;
    sources.minor = 1;
    sources.build = 7601;
    const SystemProbe probe(sources);
    EXPECT_EQ(std::u16string(probe.osName), row.name);
    EXPECT_EQ(std::u16string(probe.versionDetail), row.detail);
    EXPECT_EQ(probe.majorVersion, row.known ? 6u : 0u);
    EXPECT_EQ(probe.minorVersion, row.known ? 1u : 0u);
    EXPECT_EQ(probe.buildNumber, row.known ? 7601u : 0u);
    EXPECT_EQ(probe.osId, row.known ? 12 : 0);
    EXPECT_EQ(probe.versionInfoAvailable, row.known);
  }
}

TEST(SystemProbeTest, TheProbeIsBuiltOnceFromThisMachine) {
  const SystemProbe& probe = TheSystemProbe();
  EXPECT_EQ(&probe, &TheSystemProbe());
  EXPECT_GE(probe.activeProcessorCount, 1u);
  EXPECT_GE(probe.processorNumber, probe.activeProcessorCount);
  EXPECT_GT(probe.totalPhysicalMemory, 0u);
}

}  // namespace
