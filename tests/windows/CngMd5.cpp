#include "windows/CngMd5.h"

#include <gtest/gtest.h>

CngMd5::CngMd5() {
  EXPECT_EQ(BCryptOpenAlgorithmProvider(&algorithm_, BCRYPT_MD5_ALGORITHM, nullptr, 0), 0);
  // The hash object lives in memory CNG allocates itself (no object buffer passed).
  EXPECT_EQ(BCryptCreateHash(algorithm_, &hash_, nullptr, 0, nullptr, 0, 0), 0);
}

CngMd5::~CngMd5() {
  if (hash_) BCryptDestroyHash(hash_);
  if (algorithm_) BCryptCloseAlgorithmProvider(algorithm_, 0);
}

void CngMd5::Update(const void* data, size_t size) {
  // CNG takes a non-const pointer and a 32-bit length.
  auto* bytes = static_cast<UCHAR*>(const_cast<void*>(data));
  while (size > 0) {
    const ULONG piece = size > 0x40000000u ? 0x40000000u : static_cast<ULONG>(size);
    EXPECT_EQ(BCryptHashData(hash_, bytes, piece, 0), 0);
    bytes += piece;
    size -= piece;
  }
}

std::array<uint8_t, 16> CngMd5::Finish() {
  std::array<uint8_t, 16> digest{};
  EXPECT_EQ(BCryptFinishHash(hash_, digest.data(), static_cast<ULONG>(digest.size()), 0), 0);
  return digest;
}

std::string CngMd5::HexDigest() { return Hex(Finish()); }

std::string Hex(const std::array<uint8_t, 16>& digest) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (uint8_t byte : digest) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}
