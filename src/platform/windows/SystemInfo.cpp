/*
 * Gathers facts about the system, screen, memory, processor and DirectX into one ProbeSources,
 * which ReadProbeSources passes from helper to helper. The steps do not depend on each other.
 * Where a version, memory or processor query fails, its fields keep their initial values and the
 * remaining steps still run.
 */
#include "platform/SystemInfo.h"

#include <bit>

#include "platform/windows/DirectXVersion.h"
#include "platform/windows/WideText.h"
#include "platform/windows/WinApi.h"

namespace {

constexpr wchar_t kProcessorKey[] = L"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";
// A name of up to 258 characters and its terminator, as the registry key reads it.
constexpr DWORD kNameBufferChars = 260;
// One byte less than the 520-byte buffer. Text of whole characters then takes at most 518 bytes,
// so the last zeroed character stays as a terminator even if the stored value lacks one.
constexpr DWORD kNameReadBytes = 519;

void ReadProcessor(ProbeSources& sources) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kProcessorKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_READ, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return;
  }
  sources.processorReadable = true;
  wchar_t name[kNameBufferChars] = {};
  DWORD type = 0;
  DWORD size = kNameReadBytes;
  if (RegQueryValueExW(key, L"ProcessorNameString", nullptr, &type, reinterpret_cast<BYTE*>(name),
                       &size) == ERROR_SUCCESS &&
      type == REG_SZ) {
    sources.processorName = TextOf(name);
  }
  DWORD mhz = 0;
  // The name query has overwritten `size` with its own length, so it must be set again.
  size = sizeof mhz;
  if (RegQueryValueExW(key, L"~MHz", nullptr, &type, reinterpret_cast<BYTE*>(&mhz), &size) ==
          ERROR_SUCCESS &&
      type == REG_DWORD) {
    sources.mhzKnown = true;
    sources.processorMhz = mhz;
  }
  RegCloseKey(key);
}

struct OsRow {
  const char16_t* name;
  int32_t id;
};

// Versions past the table share the last names: 5.3 gives "Windows XP (assumed)", 6.1 gives
// "Windows Vista" and 10.0 gives "Windows Vista (or later)". The last two share id 12.
OsRow NtName(DWORD major, DWORD minor) {
  if (major < 4) return {u"(Unknown)", 0};
  if (major == 4) return {u"Windows NT4", 8};
  if (major == 5) {
    switch (minor) {
      case 0: return {u"Windows 2000", 9};
      case 1: return {u"Windows XP", 10};
      case 2: return {u"Windows .NET Server", 11};
      default: return {u"Windows XP (assumed)", 10};
    }
  }
  if (major == 6) return {u"Windows Vista", 12};
  return {u"Windows Vista (or later)", 12};
}

void ReadVersion(ProbeSources& sources) {
  OSVERSIONINFOW version{};
  // The call reads this field to learn which structure it was given, and fails if it is not set.
  version.dwOSVersionInfoSize = sizeof version;
  if (!GetVersionExW(&version)) return;
  sources.versionKnown = true;
  sources.major = version.dwMajorVersion;
  sources.minor = version.dwMinorVersion;
  sources.build = version.dwBuildNumber;
  sources.servicePack = TextOf(version.szCSDVersion);
  if (version.dwPlatformId == VER_PLATFORM_WIN32_NT) {
    const OsRow row = NtName(version.dwMajorVersion, version.dwMinorVersion);
    sources.osName = row.name;
    sources.osId = row.id;
  } else {
    sources.osName = u"(Unknown)";
  }
  // A 64-bit program runs on a 64-bit system; a 32-bit one does when it runs under WOW64.
  BOOL wow64 = FALSE;
  sources.is64Bit = sizeof(void*) == 8 || (IsWow64Process(GetCurrentProcess(), &wow64) && wow64);
}

void ReadScreen(ProbeSources& sources) {
  sources.monitorCount = GetSystemMetrics(SM_CMONITORS);
  sources.sameDisplayFormat = GetSystemMetrics(SM_SAMEDISPLAYFORMAT) == 1;
  // The origin is the primary monitor's top left corner, so left and top can be negative. With a
  // second 1920-wide monitor to its left, left is -1920, the width 3840 and right 1920, one past
  // the last column.
  sources.virtualLeft = GetSystemMetrics(SM_XVIRTUALSCREEN);
  sources.virtualTop = GetSystemMetrics(SM_YVIRTUALSCREEN);
  sources.virtualRight = sources.virtualLeft + GetSystemMetrics(SM_CXVIRTUALSCREEN);
  sources.virtualBottom = sources.virtualTop + GetSystemMetrics(SM_CYVIRTUALSCREEN);
  // GetSystemMetrics returns 0 on failure; the count is kept at 1 or more.
  if (sources.monitorCount < 1) sources.monitorCount = 1;
}

}  // namespace

ProbeSources ReadProbeSources() {
  ProbeSources sources;
  ReadVersion(sources);
  ReadScreen(sources);
  MEMORYSTATUSEX memory{};
  // Must be set before the call, which fails otherwise.
  memory.dwLength = sizeof memory;
  if (GlobalMemoryStatusEx(&memory)) sources.totalMemory = memory.ullTotalPhys;
  ReadProcessor(sources);
  SYSTEM_INFO system{};
  GetSystemInfo(&system);
  sources.onlineCount = system.dwNumberOfProcessors;
  // Counts the set bits for processors 0 to 31: a mask of 0xFF gives 8.
  sources.activeCount = static_cast<uint32_t>(
      std::popcount(static_cast<uint32_t>(system.dwActiveProcessorMask & 0xFFFFFFFFu)));
  const DirectXVersion directX = InstalledDirectX();
  sources.directXMajor = directX.major;
  sources.directXMinor = directX.minor;
  sources.directXLetter = directX.letter;
  return sources;
}
