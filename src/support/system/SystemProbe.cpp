/*
 * Turns raw machine readings into the fixed-size texts and numbers of a SystemProbe. Both
 * constructors end in Build, one with readings taken here and one with readings handed in, so the
 * same rules apply to either. An unknown version, processor or processor count leaves a default in
 * place.
 */
#include "support/system/SystemProbe.h"

#include <string_view>

#include "support/text/Warnings.h"

namespace {

// Cuts the text to N - 1 units and always terminates it.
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

}  // namespace

void StoreProcessorName(std::u16string_view name, char16_t (&out)[49]) {
  // The cut comes before the collapsing, so blanks that are dropped still use up part of the 48.
  if (name.size() > 48) name = name.substr(0, 48);
  size_t n = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    // Checking n > 0 first keeps out[n - 1] in range; a leading run also shrinks to one blank.
    if (name[i] == u' ' && n > 0 && out[n - 1] == u' ') continue;
    out[n++] = name[i];
  }
  out[n] = 0;
}

SystemProbe::SystemProbe() { Build(ReadProbeSources()); }

SystemProbe::SystemProbe(const ProbeSources& sources) { Build(sources); }

void SystemProbe::Build(const ProbeSources& sources) {
  platformLabel = SharedString::FromNarrow("PC");

  CopyText(osName, u"(Unknown)");
  if (sources.versionKnown) {
    CopyText(osName, sources.osName);
    if (sources.is64Bit) {
      const size_t n = TextLength(osName);
      // The temporary holds its own copy of osName, so CopyText never reads the array it is
      // overwriting.
      CopyText(osName, std::u16string(osName, n) + u" 64bit");
    }
    osId = sources.osId;
    majorVersion = sources.major;
    minorVersion = sources.minor;
    buildNumber = sources.build;
    is64Bit = sources.is64Bit;
    std::u16string detail = is64Bit ? u"64bit" : u"32bit";
    // Gives, for example, "64bit, Service Pack 1".
    if (!sources.servicePack.empty()) detail += u", " + sources.servicePack;
    CopyText(versionDetail, detail);
  }
  versionInfoAvailable = sources.versionKnown;
  monitorCount = sources.monitorCount;
  sameDisplayFormat = sources.sameDisplayFormat;
  virtualLeft = sources.virtualLeft;
  virtualTop = sources.virtualTop;
  virtualRight = sources.virtualRight;
  virtualBottom = sources.virtualBottom;
  CopyText(directXLabel, u"DirectX");
  directXMajor = sources.directXMajor;
  directXMinor = sources.directXMinor;
  directXLetter = sources.directXLetter;

  totalPhysicalMemory = sources.totalMemory;

  if (!sources.processorReadable) {
    ReportWarning(u"Couldn't open Processor info reg key");
  } else {
    StoreProcessorName(sources.processorName, processorName);
    if (sources.mhzKnown) processorMhz = sources.processorMhz;
  }
  // Counted whatever happened to the processor description.
  if (sources.onlineCount > 0) processorNumber = sources.onlineCount;
  activeProcessorCount = sources.activeCount > 0 ? sources.activeCount : 1;
}

const SystemProbe& TheSystemProbe() {
  // Built once, even when several threads make the first call together.
  static const SystemProbe probe;
  return probe;
}
