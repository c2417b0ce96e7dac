#include <gtest/gtest.h>
#include <wavpack/wavpack.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "verify/DecodeWorker.h"

namespace {

int32_t FloatBits(float f) {
  int32_t v;
  std::memcpy(&v, &f, 4);
  return v;
}

struct PackRow {
  const char* name;
  int bytesPerSample;
  int qmode;
  std::vector<int32_t> values;
  std::vector<uint8_t> bytes;
};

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
    std::vector<int32_t> buffer = row.values;
    const size_t n =
        PackForMd5(buffer.data(), buffer.size(), Md5LayoutFor(row.bytesPerSample, row.qmode));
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
      for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<int32_t>(i * 2654435761u);
      const std::vector<int32_t> original = buffer;
      const Md5Layout layout = Md5LayoutFor(l.bytes, l.qmode);
      ASSERT_EQ(PackForMd5(buffer.data(), count, layout), count * l.bytes);
      const auto* packed = reinterpret_cast<const uint8_t*>(buffer.data());
      for (size_t i = 0; i < count; ++i) {
        const uint32_t v = static_cast<uint32_t>(original[i]) ^ layout.flip;
        for (int k = 0; k < l.bytes; ++k) {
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
  EXPECT_EQ(Md5LayoutFor(1, 0).flip, 0x80u);
  EXPECT_EQ(Md5LayoutFor(4, QMODE_UNSIGNED_WORDS).flip, 0x80000000u);
  EXPECT_EQ(Md5LayoutFor(4, 0).flip, 0u);
}

TEST(DecodeChunkFrames, FillsAtMostOneBuffer) {
  const struct {
    int channels;
    uint32_t frames;
  } rows[] = {{1, 8192}, {2, 4096}, {3, 2730}, {4, 2048}, {5, 1638},
              {6, 1365}, {7, 1170}, {8, 1024}, {4096, 2}, {0, 0}};
  for (const auto& row : rows) {
    EXPECT_EQ(DecodeChunkFrames(row.channels), row.frames) << row.channels << " channels";
    EXPECT_LE(DecodeChunkFrames(row.channels) * static_cast<uint32_t>(row.channels),
              decodeBufferSamples);
  }
  EXPECT_EQ(DecodeChunkFrames(6, 174762), 29127u);
  EXPECT_EQ(DecodeChunkFrames(8, 7), 0u);  // not even one frame fits
}

// Plays a file of blocks of the given lengths through the plan, answering each call as the
// library does: a call never reaches into a block it has not begun, and the block length it
// reports is that of the block holding the call's last frame.
struct PlannedCalls {
  std::vector<std::pair<uint64_t, uint64_t>> calls;  // [first, end) of each call
};
PlannedCalls Play(const std::vector<uint32_t>& blocks, uint32_t chunk, bool lengthsKnown) {
  PlannedCalls played;
  uint64_t total = 0;
  for (uint32_t b : blocks) total += b;
  BlockReads plan(chunk);
  uint64_t at = 0;
  while (at < total && played.calls.size() < 1000000) {
    const uint32_t asked = plan.Next();
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(asked, total - at));
    played.calls.push_back({at, at + n});
    at += n;
    uint64_t start = 0;
    uint32_t length = 0;
    for (uint32_t b : blocks) {
      if (at <= start + b) {
        length = b;
        break;
      }
      start += b;
    }
    plan.Decoded(n, lengthsKnown ? length : 0xFFFFFFFFu);
  }
  return played;
}

TEST(BlockReads, NoCallDecodesABlocksFirstAndLastFrame) {
  const struct {
    const char* name;
    std::vector<uint32_t> blocks;
    uint32_t chunk;
  } rows[] = {
      {"blocks longer than a call", {11025, 11025, 11025, 2000}, 4096},
      {"blocks shorter than a call", {4096, 4096, 1000}, 8192},
      {"a call of one frame", {5, 3, 2}, 1},
      {"blocks of one and two frames", {1, 2, 1, 2}, 4096},
      {"one block", {2205}, 87381},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const PlannedCalls played = Play(row.blocks, row.chunk, true);
    uint64_t start = 0, decoded = 0;
    for (const auto& [first, end] : played.calls) {
      EXPECT_LE(end - first, row.chunk);
      decoded += end - first;
    }
    for (uint32_t b : row.blocks) {
      const uint64_t last = start + b - 1;
      for (const auto& [first, end] : played.calls) {
        // The call that decodes a block's last frame decodes nothing else, so the calls before
        // it have seen the rest of the block.
        if (first <= last && last < end) {
          EXPECT_EQ(first, last) << "block at " << start;
          EXPECT_EQ(end, last + 1) << "block at " << start;
        }
      }
      start += b;
    }
    EXPECT_EQ(decoded, start);
  }
}

TEST(BlockReads, WithoutBlockLengthsCallsStayWithinTheBuffer) {
  const PlannedCalls played = Play({30000, 30000}, 4096, false);
  uint64_t decoded = 0;
  for (const auto& [first, end] : played.calls) {
    EXPECT_LE(end - first, 4096u);
    EXPECT_GT(end, first);
    decoded += end - first;
  }
  EXPECT_EQ(decoded, 60000u);
  // Mostly full calls: an unknown length costs two calls of one frame per buffer.
  EXPECT_LE(played.calls.size(), 3 * (60000 / 4095 + 1));
}

}  // namespace
