#pragma once
// A description of the machine, gathered once per process. The program itself reads only
// activeProcessorCount, which caps the number of worker slots.
#include <cstdint>
#include <string>

#include "platform/SystemInfo.h"
#include "support/system/HiResClock.h"
#include "support/text/SharedString.h"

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
  bool is64Bit = false;              // the system is a 64-bit one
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

/// Copies at most 48 characters of `name` into `out` (49 characters with the terminator) and
/// collapses every run of blanks into one blank.
void StoreProcessorName(std::u16string_view name, char16_t (&out)[49]);
