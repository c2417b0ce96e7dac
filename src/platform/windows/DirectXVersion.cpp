/*
 * Finds the DirectX release by holding the version resources of files in the system folder against
 * a table of thresholds. InstalledDirectX walks the table from the oldest release to the newest,
 * reading each row's file and testing it with Passes, and a later match replaces an earlier one. A
 * d3d9.dll with a readable version then overrides whatever the table gave.
 */
#include "platform/windows/DirectXVersion.h"

// clang-format off
#include "platform/windows/WinApi.h"  // first: winver.h builds on its types
#include <winver.h>
// clang-format on

#include <string>
#include <vector>

namespace {

// A file version as its two 32-bit words: major.minor and build.revision.
struct FileVersion {
  uint32_t high, low;
};

// Each part must fit 16 bits: V(4, 9, 0, 134) packs to high 0x00040009 and low 0x00000086.
constexpr FileVersion V(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  return {a << 16 | b, c << 16 | d};
}

bool AtLeast(FileVersion v, FileVersion min) {
  return v.high != min.high ? v.high > min.high : v.low >= min.low;
}

struct Row {
  const wchar_t* file;
  FileVersion v4;  // the threshold for files of major version 4, or the only one
  FileVersion v5;  // for files of major version 5; {0, 0} when the row has one threshold
  DirectXVersion result;
};

constexpr FileVersion kNone{0, 0};

// The order matters, because the last passing row decides: a new row belongs after those of older
// releases.
const Row kRows[] = {
    {L"ddraw.dll", V(4, 2, 0, 95), kNone, {1, 0, u' '}},
    {L"ddraw.dll", V(4, 3, 0, 1096), kNone, {2, 0, u' '}},
    {L"ddraw.dll", V(4, 4, 0, 68), kNone, {3, 0, u' '}},
    {L"d3drg8x.dll", V(4, 4, 0, 70), kNone, {3, 0, u'a'}},
    {L"ddraw.dll", V(4, 5, 0, 155), kNone, {5, 0, u' '}},
    {L"ddraw.dll", V(4, 6, 0, 318), kNone, {6, 0, u' '}},
    {L"ddraw.dll", V(4, 6, 0, 436), kNone, {6, 1, u' '}},
    {L"dplayx.dll", V(4, 6, 3, 518), kNone, {6, 1, u'a'}},
    {L"ddraw.dll", V(4, 7, 0, 700), kNone, {7, 0, u' '}},
    {L"dinput.dll", V(4, 7, 0, 716), kNone, {7, 0, u'a'}},
    {L"ddraw.dll", V(4, 8, 0, 400), V(5, 1, 2258, 400), {8, 0, u' '}},
    {L"d3d8.dll", V(4, 8, 1, 881), V(5, 1, 2600, 881), {8, 1, u' '}},
    {L"d3d8.dll", V(4, 8, 1, 901), V(5, 1, 2600, 901), {8, 1, u'a'}},
    {L"mpg2splt.ax", V(6, 3, 1, 885), kNone, {8, 1, u'b'}},
    {L"dpnet.dll", V(4, 9, 0, 134), V(5, 2, 3677, 134), {8, 2, u' '}},
};

bool ReadFileVersion(const std::wstring& path, FileVersion& version) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  if (size == 0) return false;
  std::vector<BYTE> data(size);
  if (!GetFileVersionInfoW(path.c_str(), 0, size, data.data())) return false;
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&info), &length) || !info ||
      length < sizeof(VS_FIXEDFILEINFO)) {
    return false;
  }
  // `info` points into `data`, so the two words are copied out before the buffer goes.
  version = {info->dwFileVersionMS, info->dwFileVersionLS};
  return true;
}

bool Passes(const Row& row, FileVersion version) {
  if (row.v5.high == 0) return AtLeast(version, row.v4);
  switch (version.high >> 16) {
    case 4: return AtLeast(version, row.v4);
    case 5: return AtLeast(version, row.v5);
    default: return false;
  }
}

}  // namespace

DirectXVersion InstalledDirectX() {
  wchar_t folder[MAX_PATH];
  const UINT n = GetSystemDirectoryW(folder, MAX_PATH);
  // A result of MAX_PATH or more is the size needed, and the buffer then holds no usable path.
  if (n == 0 || n >= MAX_PATH) return {};
  const std::wstring system = std::wstring(folder, n) + L"\\";
  DirectXVersion found;
  FileVersion version;
  for (const Row& row : kRows) {
    // The last row that passes wins.
    if (ReadFileVersion(system + row.file, version) && Passes(row, version)) found = row.result;
  }
  if (ReadFileVersion(system + L"d3d9.dll", version)) found = {9, 0, u' '};
  return found;
}
