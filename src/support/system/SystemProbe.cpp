#include "support/system/SystemProbe.h"

#include <charconv>
#include <string_view>

#include "support/text/Warnings.h"

namespace {

template <size_t N>
void CopyText(char16_t (&out)[N], std::u16string_view text) {
  const size_t n = text.size() < N - 1 ? text.size() : N - 1;
  for (size_t i = 0; i < n; ++i) out[i] = text[i];
  out[n] = 0;
}

template <size_t N>
size_t TextLength(const char16_t (&text)[N]) {
  size_t n = 0;
  while (n < N && text[n]) ++n;
  return n;
}

// "6.1.0-18-amd64" gives 6, 1 and 0: the leading numbers, up to the first non-digit part.
void ParseRelease(std::string_view release, uint32_t (&parts)[3]) {
  size_t at = 0;
  for (uint32_t& part : parts) {
    uint32_t value = 0;
    const auto [end, error] =
        std::from_chars(release.data() + at, release.data() + release.size(), value);
    if (error != std::errc()) return;
    part = value;
    at = static_cast<size_t>(end - release.data());
    if (at >= release.size() || release[at] != '.') return;
    ++at;
  }
}

bool ParseMhz(std::string_view text, uint32_t& mhz) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end == text.data() || !(value >= 0) || value > 4.0e9) return false;
  mhz = static_cast<uint32_t>(value + 0.5);
  return true;
}

}  // namespace

bool CpuinfoField(std::string_view cpuinfo, std::string_view key, std::string& value) {
  while (!cpuinfo.empty()) {
    const size_t end = cpuinfo.find('\n');
    std::string_view line = cpuinfo.substr(0, end);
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

void StoreProcessorName(std::u16string_view name, char16_t (&out)[49]) {
  if (name.size() > 48) name = name.substr(0, 48);
  size_t n = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] == u' ' && n > 0 && out[n - 1] == u' ') continue;
    out[n++] = name[i];
  }
  out[n] = 0;
}

SystemProbe::SystemProbe() { Build(ReadProbeSources()); }

SystemProbe::SystemProbe(const ProbeSources& sources) { Build(sources); }

void SystemProbe::Build(const ProbeSources& sources) {
  platformLabel = SharedString::FromNarrow("PC");

  // Operating system: the kernel's release stands for the Windows version.
  CopyText(osName, u"(Unknown)");
  if (sources.unameReadable) {
    const SharedString release = SharedString::FromNarrow(sources.release);
    CopyText(osName, u"Linux " + std::u16string(release.View()));
    uint32_t parts[3] = {0, 0, 0};
    ParseRelease(sources.release, parts);
    majorVersion = parts[0];
    minorVersion = parts[1];
    buildNumber = parts[2];
    is64Bit = sources.machine.find("64") != std::string::npos;
    if (is64Bit) {
      const size_t n = TextLength(osName);
      CopyText(osName, std::u16string(osName, n) + u" 64bit");
    }
    CopyText(versionDetail, is64Bit ? u"64bit" : u"32bit");
  }
  versionInfoAvailable = sources.unameReadable;
  CopyText(directXLabel, u"DirectX");

  totalPhysicalMemory = sources.totalMemory;

  if (!sources.cpuinfoReadable) {
    ReportWarning(u"Couldn't open Processor info reg key");
  } else {
    std::string text;
    if (CpuinfoField(sources.cpuinfo, "model name", text)) {
      StoreProcessorName(SharedString::FromNarrow(text).View(), processorName);
    }
    if (CpuinfoField(sources.cpuinfo, "cpu MHz", text)) ParseMhz(text, processorMhz);
  }
  // Counted whatever happened to the processor description.
  if (sources.onlineCount > 0) processorNumber = sources.onlineCount;
  activeProcessorCount = sources.affinityCount > 0 ? sources.affinityCount : 1;
}

const SystemProbe& TheSystemProbe() {
  static const SystemProbe probe;
  return probe;
}
