/*
 * Picks single values out of kernel text held in memory; when parsing fails, each function leaves
 * the caller's output as it was.
 */
#include "platform/linux/Cpuinfo.h"

#include <charconv>

bool CpuinfoField(std::string_view cpuinfo, std::string_view key, std::string& value) {
  while (!cpuinfo.empty()) {
    const size_t end = cpuinfo.find('\n');
    std::string_view line = cpuinfo.substr(0, end);
    // A last line without a line feed consumes all the remaining text, which ends the loop.
    cpuinfo.remove_prefix(end == std::string_view::npos ? cpuinfo.size() : end + 1);
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view name = line.substr(0, colon);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
    if (name != key) continue;
    std::string_view rest = line.substr(colon + 1);
    if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    value = rest;
    return true;
  }
  return false;
}

bool ParseMhz(std::string_view text, uint32_t& mhz) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The negated comparison also turns away NaN, and the upper limit keeps the rounded value within
  // 32 bits. Text after the number is accepted: "2893.202" gives 2893.
  if (error != std::errc() || end == text.data() || !(value >= 0) || value > 4.0e9) return false;
  mhz = static_cast<uint32_t>(value + 0.5);
  return true;
}

void ParseRelease(std::string_view release, uint32_t (&parts)[3]) {
  size_t at = 0;
  for (uint32_t& part : parts) {
    uint32_t value = 0;
    const auto [end, error] =
        std::from_chars(release.data() + at, release.data() + release.size(), value);
    if (error != std::errc()) return;
    part = value;
    at = static_cast<size_t>(end - release.data());
    // In "6.1.0-18-amd64" the '-' after 0 ends the parse; "6.1" ends here too, with the third part
    // untouched.
    if (at >= release.size() || release[at] != '.') return;
    ++at;
  }
}
