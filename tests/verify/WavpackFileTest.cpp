// Opening a file for a check: the reasons given when it cannot be, names taken byte for byte,
// the correction file found beside it or not, and offsets past 4 GiB.
#include <gtest/gtest.h>
#include <wavpack/wavpack.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fixtures/Fixtures.h"
#include "fixtures/FsPath.h"
#include "verify/WavpackFileFixture.h"

namespace {

using fixtures::Expected;
using fixtures::Hex;

class WavpackFileTest : public verifytest::WavpackFileFixture {};

TEST_F(WavpackFileTest, OpenErrorsName) {
  ASSERT_TRUE(fixtures::WriteEmptyFile(Path("empty.wv"), nullptr));
  ASSERT_TRUE(fixtures::WriteNotWavpack(Path("text.wv"), nullptr));
  ASSERT_TRUE(std::filesystem::create_directory(fixtures::FsPath(Path("folder.wv"))));
  const struct {
    std::string name;
    bool libraryReason;  // the library's own words, as its own opener gives them
  } rows[] = {
      {"missing.wv", false}, {"folder.wv", false}, {"", false},
      {"empty.wv", true},    {"text.wv", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ExpectOpenError(row.name.empty() ? std::string() : Path(row.name), row.libraryReason);
  }
}

TEST_F(WavpackFileTest, OpensOddNamesExactly) {
  // A leading '-', a name that is only '-', characters outside ASCII, upper case: the names any
  // system takes (those only Linux takes are in its own tests).
  for (const std::string name :
       {"-starts-with-dash.wv", "-", "caf\xC3\xA9 \xE2\x80\x93 \xF0\x9F\x8E\xB5.wv", "SONG.WV"}) {
    SCOPED_TRACE(name);
    ExpectCheckedWithItsCorrectionFile(name);
  }
}

TEST_F(WavpackFileTest, LeadingDashInARelativePathNamesAFile) {
  Write(Path("-"), "int16");
  const std::filesystem::path saved = std::filesystem::current_path();
  std::filesystem::current_path(fixtures::FsPath(dir_.path()));
  char error[256];
  WavpackContext* context = OpenForCheck(u"-", error);
  std::filesystem::current_path(saved);
  ASSERT_NE(context, nullptr) << error;
  EXPECT_EQ(WavpackGetNumSamples64(context), fixtures::FindKind("int16")->audio.frames);
  WavpackCloseFile(context);
}

TEST_F(WavpackFileTest, CorrectionFileIsOptional) {
  const Expected e = Write(Path("lossy.wv"), "hybrid");
  char error[256];
  for (bool withWvc : {true, false}) {
    SCOPED_TRACE(withWvc);
    if (!withWvc) {
      ASSERT_TRUE(std::filesystem::remove(fixtures::FsPath(e.wvcPath)));
    }
    WavpackContext* context = OpenForCheck(DecodeBytes(e.path), error);
    ASSERT_NE(context, nullptr) << error;
    const int mode = WavpackGetMode(context);
    EXPECT_EQ((mode & MODE_WVC) != 0, withWvc);
    EXPECT_EQ((mode & MODE_LOSSLESS) != 0, withWvc);
    WavpackCloseFile(context);
  }
}

TEST_F(WavpackFileTest, ReadsBeyondFourGibibytes) {
  // A file whose header leaves the length open: the library takes the length from the last
  // block with audio, which it finds by seeking back from the end of the file. Here the last
  // audio block and the digest's block lie past a hole of 5 GiB, so a reader with 32-bit
  // lengths or offsets would look in the wrong place.
  const Expected e = Write(Path("source.wv"), "unknown-length");
  std::string bytes;
  {
    std::ifstream in(fixtures::FsPath(e.path), std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_FALSE(bytes.empty());
  size_t lastAudio = 0;
  for (size_t at = 0; at + 32 <= bytes.size();) {
    uint32_t size, samples;
    std::memcpy(&size, &bytes[at + 4], 4);
    std::memcpy(&samples, &bytes[at + 20], 4);
    if (samples > 0) lastAudio = at;
    at += size + 8;
  }
  ASSERT_GT(lastAudio, 0u);

  const std::string big = Path("big.wv");
  const int64_t hole = int64_t{5} << 30;
  const std::string tail = bytes.substr(lastAudio);
  bool written = false;
  {
    // Written past the end: the file system leaves a hole where it can.
    std::ofstream out(fixtures::FsPath(big), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(lastAudio));
    out.seekp(static_cast<std::streamoff>(lastAudio + hole));
    out.write(tail.data(), static_cast<std::streamsize>(tail.size()));
    out.close();
    written = !out.fail();
  }
  if (!written) GTEST_SKIP() << "no room for a sparse file of 5 GiB here";

  char error[256];
  WavpackContext* context = OpenForCheck(DecodeBytes(big), error);
  ASSERT_NE(context, nullptr) << error;
  EXPECT_EQ(WavpackGetFileSize64(context), static_cast<int64_t>(bytes.size()) + hole);
  EXPECT_EQ(WavpackGetNumSamples64(context), e.headerSamples);
  uint8_t stored[16];
  ASSERT_TRUE(WavpackGetMD5Sum(context, stored));
  EXPECT_EQ(Hex(stored), Hex(e.storedDigest));
  WavpackCloseFile(context);
}

}  // namespace
