#pragma once
// The installed DirectX release, told from the versions of its system files.
#include <cstdint>

struct DirectXVersion {
  uint32_t major = 0;
  uint32_t minor = 0;
  char16_t letter = u' ';  // 'a', 'b' or a blank
};

/// The newest release whose file is present at its version: 0.0 when none is (or the system
/// folder cannot be had); 9.0 as soon as d3d9.dll has a readable version.
DirectXVersion InstalledDirectX();
