#pragma once
// MD5 from Windows CNG (bcrypt), for the Windows smoke tests.
// clang-format off
#include <windows.h>  // first: bcrypt.h builds on its types
#include <bcrypt.h>
// clang-format on

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

class CngMd5 {
 public:
  /// Starts an empty digest; a CNG failure fails the current test.
  CngMd5();
  ~CngMd5();
  CngMd5(const CngMd5&) = delete;
  CngMd5& operator=(const CngMd5&) = delete;

  void Update(const void* data, size_t size);
  /// Ends the digest; call once.
  std::array<uint8_t, 16> Finish();
  /// Ends the digest and returns it as 32 lower-case hex digits.
  std::string HexDigest();

 private:
  BCRYPT_ALG_HANDLE algorithm_ = nullptr;
  BCRYPT_HASH_HANDLE hash_ = nullptr;
};

/// 32 lower-case hex digits.
std::string Hex(const std::array<uint8_t, 16>& digest);
