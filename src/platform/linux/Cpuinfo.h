#pragma once
// The parts of /proc/cpuinfo and the kernel's names that stand for the processor and system
// description.
#include <cstdint>
#include <string>
#include <string_view>

/// The value of the first "key : value" line of cpuinfo text whose key is `key`; false when
/// there is none.
bool CpuinfoField(std::string_view cpuinfo, std::string_view key, std::string& value);

/// A "cpu MHz" value rounded to whole megahertz; false when it is no number.
bool ParseMhz(std::string_view text, uint32_t& mhz);

/// The leading numbers of a kernel release: "6.1.0-18-amd64" gives 6, 1 and 0; parts that are
/// not there stay as they are.
void ParseRelease(std::string_view release, uint32_t (&parts)[3]);
