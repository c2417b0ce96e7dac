#pragma once
// Whole files and descriptors read into memory.
#include <cstddef>
#include <cstdint>
#include <string>

/// The whole content of a (small) file such as /proc/cpuinfo.
bool ReadWholeFile(const char* path, std::string& text);
/// Everything left to read from `fd` (which stays open); false on a read error or when there
/// is more than `limit` bytes.
bool ReadAll(int fd, std::string& text, size_t limit = SIZE_MAX);
