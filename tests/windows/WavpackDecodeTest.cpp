// libwavpack, cross-built with its x64 assembly, decodes files written by the Linux encoder to the
// same audio (the MD5 that wvunpack computes on Linux, listed in expected.txt by
// make-wv-fixtures) and notices a damaged block.
#include <gtest/gtest.h>
#include <wavpack/wavpack.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "fixtures/Fixtures.h"
#include "platform/Md5.h"

namespace {

// A file that can't be opened leaves these defaults: an empty MD5, no samples and no errors.
struct Decoded {
  std::string md5;
  bool hasStoredMd5 = false;
  std::string storedMd5;
  uint32_t samples = 0;
  uint32_t headerSamples = 0;
  int errors = 0;
};

// The audio is hashed as the file's PCM bytes: little-endian, bytes-per-sample wide, 8-bit
// samples unsigned, as the stored MD5 is.
Decoded Decode(const std::string& path) {
  Decoded result;
  char error[256] = {};
  // OPEN_WVC also picks up the correction file of a hybrid recording when there is one.
  WavpackContext* context = WavpackOpenFileInput(path.c_str(), error, OPEN_WVC, 0);
  EXPECT_NE(context, nullptr) << path << ": " << error;
  if (!context) return result;
  const int width = WavpackGetBytesPerSample(context);
  const int channels = WavpackGetNumChannels(context);
  constexpr uint32_t kFrames = 4096;
  // libwavpack counts a sample once for all channels, so the buffer holds kFrames values per
  // channel and `got` is multiplied the same way below.
  std::vector<int32_t> samples(kFrames * channels);
  std::vector<uint8_t> bytes;
  Md5 md5;
  uint32_t got = 0;
  while ((got = WavpackUnpackSamples(context, samples.data(), kFrames)) > 0) {
    bytes.clear();
    for (uint32_t i = 0; i < got * channels; ++i) {
      // The library returns 8-bit audio signed; adding 128 maps -128..127 to 0..255.
      const int32_t sample = width == 1 ? samples[i] + 128 : samples[i];
      // Lowest byte first: a 16-bit -2 gives FE FF.
      for (int b = 0; b < width; ++b) bytes.push_back(static_cast<uint8_t>(sample >> (8 * b)));
    }
    md5.Update(bytes.data(), bytes.size());
    result.samples += got;
  }
  uint8_t digest[16];
  md5.Finish(digest);
  result.md5 = fixtures::Hex(digest);
  uint8_t stored[16] = {};
  // Asked for only after the last sample, since the stored MD5 comes behind the audio and errors
  // are counted while unpacking.
  result.hasStoredMd5 = WavpackGetMD5Sum(context, stored) != 0;
  if (result.hasStoredMd5) result.storedMd5 = fixtures::Hex(stored);
  result.headerSamples = WavpackGetNumSamples(context);
  result.errors = WavpackGetNumErrors(context);
  WavpackCloseFile(context);
  return result;
}

// Pairs are split at white space, so a file name can't contain any. A missing list gives an empty
// result, which the tests check for.
std::vector<std::pair<std::string, std::string>> Expected() {
  std::vector<std::pair<std::string, std::string>> files;
  std::ifstream list("expected.txt");
  std::string name, md5;
  while (list >> name >> md5) files.emplace_back(name, md5);
  return files;
}

TEST(WavpackDecode, SameAudioAsTheLinuxDecoder) {
  const auto files = Expected();
  ASSERT_FALSE(files.empty()) << "expected.txt missing: make-wv-fixtures runs first";
  for (const auto& [name, md5] : files) {
    SCOPED_TRACE(name);
    const Decoded decoded = Decode(name);
    EXPECT_EQ(decoded.md5, md5);
    EXPECT_EQ(decoded.samples, decoded.headerSamples);
    EXPECT_GT(decoded.samples, 0u);
    EXPECT_EQ(decoded.errors, 0);
    // Storing an MD5 is optional in WavPack, so files without one are checked against the list
    // alone.
    if (decoded.hasStoredMd5) {
      EXPECT_EQ(decoded.storedMd5, md5);
    }
  }
}

TEST(WavpackDecode, ADamagedBlockIsNoticed) {
  const auto files = Expected();
  ASSERT_FALSE(files.empty());
  const auto& [name, md5] = files.front();
  std::string bytes;
  {
    std::ifstream in(name, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_GT(bytes.size(), 1000u);
  // Flips a single bit and keeps the length. The size check puts the position at 500 or later,
  // beyond the first block's header.
  bytes[bytes.size() / 2] ^= 0x10;
  const std::string damaged = "damaged-" + name;
  {
    std::ofstream out(damaged, std::ios::binary);
    out << bytes;
  }
  const Decoded decoded = Decode(damaged);
  std::remove(damaged.c_str());
  // Either sign is enough: a block error counted by the library or audio with another MD5. A
  // refused open would fail the test inside Decode.
  EXPECT_TRUE(decoded.errors > 0 || decoded.md5 != md5) << "damage went unnoticed";
}

}  // namespace
