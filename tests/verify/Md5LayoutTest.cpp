/*
 * Checks how decoded 32-bit samples become the byte sequence that is hashed for a source format.
 * Sample width and qualify mode go through Md5LayoutFor, and the resulting layout drives
 * PackForMd5, which writes the bytes over the samples it reads. One test compares short inputs
 * with literal bytes, a second recomputes every byte of long buffers from a saved copy, and the
 * last looks at the layout fields alone.
 */
#include "verify/Md5Layout.h"

#include <gtest/gtest.h>
#include <wavpack/wavpack.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "verify/BlockReads.h"

namespace {

// Copies the bit pattern rather than converting the number, so 1.0f becomes 0x3F800000; memcpy
// avoids the undefined behaviour of reading a float through an int pointer.
int32_t FloatBits(float f) {
  int32_t v;
  std::memcpy(&v, &f, 4);
  return v;
}

// One packing case: `values` holds one sample per element, so `bytes` must have values.size() *
// bytesPerSample entries.
struct PackRow {
  const char* name;
  int bytesPerSample;
  int qmode;
  std::vector<int32_t> values;
  std::vector<uint8_t> bytes;
};

// The offset is applied before the byte order: unsigned big-endian 0x1230 becomes 0x9230 and is
// stored as 92 30. For DSF the bits within each byte are mirrored, so 0x73 (01110011) gives 0xCE
// (11001110).
TEST(PackForMd5, EachLayoutGivesTheSourceBytes) {
  // clang-format off
  const PackRow rows[] = {
      // The RIFF WAVE layout (qualify mode 0).
      {"8-bit is unsigned", 1, 0, {-128, 0, 127}, {0x00, 0x80, 0xFF}},
      {"16-bit", 2, 0, {0x1234, -2}, {0x34, 0x12, 0xFE, 0xFF}},
      {"24-bit", 3, 0, {-1, 0x123456}, {0xFF, 0xFF, 0xFF, 0x56, 0x34, 0x12}},
      {"32-bit integer", 4, 0, {0x12345678, INT32_MIN},
       {0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0x00, 0x80}},
      {"32-bit float as decoded", 4, 0, {FloatBits(1.0f), FloatBits(-0.5f)},
       {0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xBF}},
      {"12-bit left-justified", 2, 0, {0x1230, -16}, {0x30, 0x12, 0xF0, 0xFF}},
      {"20-bit left-justified", 3, 0, {0x0ABCD0, -16}, {0xD0, 0xBC, 0x0A, 0xF0, 0xFF, 0xFF}},
      {"4-bit in a byte is unsigned too", 1, 0, {0x30, -128, 0x70}, {0xB0, 0x00, 0xF0}},
      {"8 bits in 2 bytes stay signed", 2, 0, {-0x6100, 0x4100}, {0x00, 0x9F, 0x00, 0x41}},
      // Other sources, as the qualify mode describes them.
      {"AIFF 16-bit", 2, QMODE_BIG_ENDIAN, {0x1234, -2}, {0x12, 0x34, 0xFF, 0xFE}},
      {"AIFF 24-bit", 3, QMODE_BIG_ENDIAN, {0x123456}, {0x12, 0x34, 0x56}},
      {"CAF float", 4, QMODE_BIG_ENDIAN, {FloatBits(1.0f)}, {0x3F, 0x80, 0x00, 0x00}},
      {"AIFF signed 8-bit", 1, QMODE_BIG_ENDIAN | QMODE_SIGNED_BYTES, {-128, 0, 127},
       {0x80, 0x00, 0x7F}},
      {"unsigned 16-bit", 2, QMODE_UNSIGNED_WORDS, {0, -32768, 32767},
       {0x00, 0x80, 0x00, 0x00, 0xFF, 0xFF}},
      {"unsigned big-endian 12-bit", 2, QMODE_UNSIGNED_WORDS | QMODE_BIG_ENDIAN, {0x1230},
       {0x92, 0x30}},
      {"unsigned 24-bit", 3, QMODE_UNSIGNED_WORDS, {-1}, {0xFF, 0xFF, 0x7F}},
      {"DFF, first bit highest", 1, QMODE_DSD_MSB_FIRST, {0x73, 0x01, 0xFF}, {0x73, 0x01, 0xFF}},
      {"DSF, first bit lowest", 1, QMODE_DSD_LSB_FIRST | QMODE_DSD_IN_BLOCKS, {0x73, 0x01, 0x00},
       {0xCE, 0x80, 0x00}},
  };
  // clang-format on
  for (const PackRow& row : rows) {
    // Packing overwrites its input, so each const row is packed in a copy.
    std::vector<int32_t> buffer = row.values;
    const size_t n =
        PackForMd5(buffer.data(), buffer.size(), Md5LayoutFor(row.bytesPerSample, row.qmode));
    // Must hold before the bytes are viewed, since `n` sets how far the buffer is read below.
    ASSERT_EQ(n, row.bytes.size()) << row.name;
    const auto* packed = reinterpret_cast<const uint8_t*>(buffer.data());
    EXPECT_EQ(std::vector<uint8_t>(packed, packed + n), row.bytes) << row.name;
  }
}

TEST(PackForMd5, PacksAWholeBufferInPlace) {
  // Every value of a full buffer (and of an odd count, which leaves values outside the groups
  // packed together) lands at its own place, although packing overwrites values that are read
  // later; in every byte order and with the offset of unsigned sources.
  const struct {
    int bytes;
    int qmode;
  } layouts[] = {{1, 0},
                 {1, QMODE_SIGNED_BYTES},
                 {2, 0},
                 {2, QMODE_BIG_ENDIAN},
                 {2, QMODE_UNSIGNED_WORDS},
                 {3, 0},
                 {3, QMODE_BIG_ENDIAN | QMODE_UNSIGNED_WORDS},
                 {4, 0},
                 {4, QMODE_BIG_ENDIAN},
                 {4, QMODE_UNSIGNED_WORDS}};
  for (const auto& l : layouts) {
    for (size_t count : {size_t{decodeBufferSamples}, size_t{decodeBufferSamples - 13}}) {
      SCOPED_TRACE(testing::Message() << l.bytes << " bytes, qmode " << l.qmode << ", " << count);
      std::vector<int32_t> buffer(decodeBufferSamples);
      // The multiplier is odd, so different indices give different 32-bit values, with high bits
      // set early on; the cast keeps the low 32 bits.
      for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<int32_t>(i * 2654435761u);
      const std::vector<int32_t> original = buffer;
      const Md5Layout layout = Md5LayoutFor(l.bytes, l.qmode);
      ASSERT_EQ(PackForMd5(buffer.data(), count, layout), count * l.bytes);
      const auto* packed = reinterpret_cast<const uint8_t*>(buffer.data());
      for (size_t i = 0; i < count; ++i) {
        // The flip inverts the sign bit of the sample's width: for 8-bit, -128 (0xFFFFFF80)
        // becomes 0xFFFFFF00, whose low byte is 0x00.
        const uint32_t v = static_cast<uint32_t>(original[i]) ^ layout.flip;
        for (int k = 0; k < l.bytes; ++k) {
          // For three bytes the shifts run 16, 8, 0 when big-endian and 0, 8, 16 otherwise.
          const int shift = 8 * (layout.bigEndian ? l.bytes - 1 - k : k);
          ASSERT_EQ(packed[i * l.bytes + k], static_cast<uint8_t>(v >> shift)) << "value " << i;
        }
      }
    }
  }
}

TEST(Md5LayoutFor, QualifyModeSelectsTheSourceLayout) {
  EXPECT_FALSE(Md5LayoutFor(2, 0).reordered);
  EXPECT_TRUE(Md5LayoutFor(2, QMODE_REORDERED_CHANS).reordered);
  EXPECT_TRUE(Md5LayoutFor(1, QMODE_DSD_LSB_FIRST | QMODE_DSD_IN_BLOCKS).dsdBlocks);
  EXPECT_FALSE(Md5LayoutFor(1, QMODE_DSD_MSB_FIRST).dsdBlocks);
  // DSD bytes are bit patterns, never offset like 8-bit PCM.
  EXPECT_EQ(Md5LayoutFor(1, QMODE_DSD_MSB_FIRST).flip, 0u);
  // One-byte PCM is offset by default, while wider samples need QMODE_UNSIGNED_WORDS, which flips
  // their top bit.
  EXPECT_EQ(Md5LayoutFor(1, 0).flip, 0x80u);
  EXPECT_EQ(Md5LayoutFor(4, QMODE_UNSIGNED_WORDS).flip, 0x80000000u);
  EXPECT_EQ(Md5LayoutFor(4, 0).flip, 0u);
}

}  // namespace
