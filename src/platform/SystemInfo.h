#pragma once
// What the system tells about the machine and this process, for the system probe.
#include <cstdint>
#include <string>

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
