// Where a file's audio begins, read from its bytes: the first block the library takes and the
// index it gives, over starts damaged in the ways disks and copies damage them.
#include "verify/FileStart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "fixtures/Fixtures.h"
#include "fixtures/FsPath.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(fixtures::FsPath(path), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A file of `channels` channels in blocks of 4096 frames, as bytes.
std::string Encoded(const fixtures::TempDir& dir, int channels) {
  fixtures::AudioSpec audio;
  audio.channels = channels;
  audio.bitsPerSample = 24;
  audio.frames = 4096 * 4 + 100;
  fixtures::EncodeSpec encode;
  encode.blockSamples = 4096;
  const std::string path = dir.path() + "/" + std::to_string(channels) + ".wv";
  std::string error;
  EXPECT_TRUE(fixtures::WriteWavpack(path, audio, encode, nullptr, &error)) << error;
  return ReadAll(path);
}

FileStart StartOf(const std::string& bytes, bool knownGood) {
  return FindFileStart(
      [&bytes](uint64_t offset, void* data, size_t count) -> size_t {
        if (offset >= bytes.size()) return 0;
        const size_t n = std::min<size_t>(count, bytes.size() - offset);
        std::memcpy(data, bytes.data() + offset, n);
        return n;
      },
      knownGood);
}

void SetIndex(std::string& bytes, const fixtures::Block& block, uint32_t index) {
  for (int k = 0; k < 4; ++k) bytes[block.offset + 16 + k] = static_cast<char>(index >> (8 * k));
}

TEST(FileStart, TheFirstBlockTheLibraryTakesGivesTheStart) {
  fixtures::TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  for (const int channels : {2, 6}) {
    const std::string whole = Encoded(dir, channels);
    const auto blocks = fixtures::ParseBlocks(whole);
    ASSERT_GE(blocks.size(), 5u);
    // The blocks of the first stretch of samples: one per stereo pair.
    size_t group = 0;
    while (group < blocks.size() && blocks[group].index == 0) ++group;
    const size_t firstGroupBytes = blocks[group].offset;
    struct Row {
      const char* name;
      std::string bytes;
      bool knownGood;  // as the library reports it after opening
      uint64_t firstIndex;
      bool indexDamaged;
    };
    std::string failing = whole;  // the first block's audio fails its checksum
    failing[blocks[0].size / 2] = static_cast<char>(~failing[blocks[0].size / 2]);
    std::string damagedIndex = whole;  // its index says 8192, the next block goes on from 0
    SetIndex(damagedIndex, blocks[0], 8192);
    // The first block whose header lies past `bytes`, as a search for a header finds it.
    const auto firstAfter = [&](size_t bytes) {
      for (const fixtures::Block& b : blocks)
        if (b.offset >= bytes) return static_cast<uint64_t>(b.index);
      return uint64_t{0};
    };
    const Row rows[] = {
        {"whole file", whole, true, 0, false},
        {"junk before the first block", std::string(1000, 'w') + whole, true, 0, false},
        {"first stretch dropped", whole.substr(firstGroupBytes), true, 4096, false},
        // With more than two channels the next block is the first stretch's second one: the
        // library takes it for the start, and counts the stretch as failed.
        {"first header zeroed", std::string(32, '\0') + whole.substr(32), true, firstAfter(1),
         false},
        {"first 4096 bytes zeroed", std::string(4096, '\0') + whole.substr(4096), true,
         firstAfter(4096), false},
        {"first block fails its checksum", failing, false, firstAfter(1), false},
        {"first index damaged", damagedIndex, true, 8192, true},
        {"nothing but zeros", std::string(100000, '\0'), true, 0, false},
        {"empty", "", true, 0, false},
    };
    for (const Row& row : rows) {
      SCOPED_TRACE(std::to_string(channels) + " channels, " + row.name);
      const FileStart start = StartOf(row.bytes, row.knownGood);
      EXPECT_EQ(start.firstIndex, row.firstIndex);
      EXPECT_EQ(start.indexDamaged, row.indexDamaged);
    }
    // Where the library met no failed block, only headers are read: a block's checksum is not
    // looked at again.
    EXPECT_EQ(StartOf(failing, true).firstIndex, 0u);
  }
}

}  // namespace
