#pragma once
// A description of the machine, gathered once per process. The program itself reads only
// activeProcessorCount, which caps the number of worker slots.
#include <cstdint>
#include <string>

#include "support/system/HiResClock.h"
#include "support/text/SharedString.h"

/// What the probe reads from the system; filled by ReadProbeSources, made up by tests.
struct ProbeSources {
  bool cpuinfoReadable = false;
  std::string cpuinfo;         // the text of /proc/cpuinfo
  uint32_t affinityCount = 0;  // processors in the process's affinity mask
  uint32_t onlineCount = 0;    // processors the system has online
  uint64_t totalMemory = 0;    // bytes of physical memory
  bool unameReadable = false;
  std::string release;  // kernel release, such as "6.1.0-18-amd64"
  std::string machine;  // kernel machine, such as "x86_64"
};

/// Reads the sources of this process and machine.
ProbeSources ReadProbeSources();

class SystemProbe {
 public:
  /// Probes this machine; raises "Couldn't open Processor info reg key" when the processor
  /// description cannot be read.
  SystemProbe();
  explicit SystemProbe(const ProbeSources& sources);

  char16_t processorName[49] = {};  // at most 48 characters, blank runs collapsed
  uint32_t processorMhz = 0;
  uint32_t processorNumber = 1;
  uint32_t activeProcessorCount = 1;  // at least 1
  uint64_t totalPhysicalMemory = 0;
  SharedString platformLabel;
  int32_t osId = 0;
  char16_t osName[33] = {};  // at most 32 characters
  uint32_t majorVersion = 0;
  uint32_t minorVersion = 0;
  uint32_t buildNumber = 0;
  bool versionInfoAvailable = false;
  bool is64Bit = false;              // the kernel is a 64-bit one
  char16_t versionDetail[129] = {};  // at most 128 characters
  char16_t directXLabel[33] = {};
  uint32_t directXMajor = 0;
  uint32_t directXMinor = 0;
  char16_t directXLetter = u' ';
  int32_t monitorCount = 1;
  bool sameDisplayFormat = true;
  int32_t virtualLeft = 0;
  int32_t virtualTop = 0;
  int32_t virtualRight = 0;
  int32_t virtualBottom = 0;
  HiResClock creationClock;

 private:
  void Build(const ProbeSources& sources);
};

/// The process's one probe, built on the first call.
const SystemProbe& TheSystemProbe();

/// The value of the first "key : value" line of cpuinfo text whose key is `key`; false when
/// there is none.
bool CpuinfoField(std::string_view cpuinfo, std::string_view key, std::string& value);

/// Copies at most 48 characters of `name` into `out` (49 characters with the terminator) and
/// collapses every run of blanks into one blank.
void StoreProcessorName(std::u16string_view name, char16_t (&out)[49]);
