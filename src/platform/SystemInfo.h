#pragma once
// What the kernel tells about the machine and this process, for the system probe.
#include <cstdint>
#include <string>

/// Processors in this process's affinity mask; 0 when the mask cannot be read.
uint32_t AffinityProcessorCount();
/// Processors the system has online; 0 when unknown.
uint32_t OnlineProcessorCount();
/// Bytes of physical memory; 0 when unknown.
uint64_t PhysicalMemoryBytes();
/// The kernel's release ("6.1.0-18-amd64") and machine ("x86_64") names.
bool KernelNames(std::string& release, std::string& machine);
/// The whole content of a (small) file such as /proc/cpuinfo.
bool ReadWholeFile(const char* path, std::string& text);
/// Everything left to read from `fd` (which stays open); false on a read error or when there
/// is more than `limit` bytes.
bool ReadAll(int fd, std::string& text, size_t limit = SIZE_MAX);
