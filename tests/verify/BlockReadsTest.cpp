#include "verify/BlockReads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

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
