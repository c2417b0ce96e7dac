#pragma once
// What the system tells about the machine and this process, for the system probe.
#include <cstdint>
#include <string>

/// What the probe reads from the system; filled by ReadProbeSources, made up by tests.
struct ProbeSources {
  /// The processor's description could be read (Windows: the first processor's registry key;
  /// Linux: /proc/cpuinfo).
  bool processorReadable = false;
  std::u16string processorName;  // as the system words it; empty when it has no name
  bool mhzKnown = false;
  uint32_t processorMhz = 0;
  uint32_t activeCount = 0;  // processors this process may run on (active or affinity mask)
  uint32_t onlineCount = 0;  // processors the system has
  uint64_t totalMemory = 0;  // bytes of physical memory

  /// The operating system could be named.
  bool versionKnown = false;
  std::u16string osName;  // such as "Windows Vista (or later)" or "Linux 6.1.0-18-amd64"
  int32_t osId = 0;       // the system's number in the probe's table; 0 for any other
  uint32_t major = 0, minor = 0, build = 0;
  bool is64Bit = false;        // a 64-bit system
  std::u16string servicePack;  // empty when none

  int32_t monitorCount = 1;
  bool sameDisplayFormat = true;
  int32_t virtualLeft = 0, virtualTop = 0, virtualRight = 0, virtualBottom = 0;

  uint32_t directXMajor = 0, directXMinor = 0;
  char16_t directXLetter = u' ';
};

/// Reads the sources of this process and machine.
ProbeSources ReadProbeSources();
