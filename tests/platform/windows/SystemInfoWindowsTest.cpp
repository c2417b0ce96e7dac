// What the probe reads on Windows: the processor's registry key and the system's own counts.
#include <gtest/gtest.h>

#include <bit>

#include "platform/SystemInfo.h"
#include "platform/windows/WinApi.h"

namespace {

TEST(SystemInfoWindowsTest, ProcessorKeyAndSystemCounts) {
  const ProbeSources sources = ReadProbeSources();
  EXPECT_TRUE(sources.processorReadable);
  EXPECT_FALSE(sources.processorName.empty());
  SYSTEM_INFO system{};
  GetSystemInfo(&system);
  // The active processors are the set bits of the system's mask (the lower 32).
  EXPECT_EQ(sources.activeCount, static_cast<uint32_t>(std::popcount(static_cast<uint32_t>(
                                     system.dwActiveProcessorMask & 0xFFFFFFFFu))));
  EXPECT_EQ(sources.onlineCount, system.dwNumberOfProcessors);
  EXPECT_GT(sources.totalMemory, 0u);
  EXPECT_TRUE(sources.versionKnown);
  EXPECT_EQ(sources.osName.rfind(u"Windows", 0), 0u);
  EXPECT_TRUE(sources.is64Bit);  // a 64-bit program runs on a 64-bit system
  EXPECT_GE(sources.monitorCount, 1);
}

}  // namespace
