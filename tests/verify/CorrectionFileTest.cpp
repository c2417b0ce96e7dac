// Which file is a check's correction file, and what comes of one that is not there as a file or
// that the library does not take. Each pairing is judged as wvunpack judges the same two files
// under the names it looks for (the file's name with a lower-case "c" appended).
#include <gtest/gtest.h>
#include <wavpack/wavpack.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/Fixtures.h"
#include "fixtures/FsPath.h"
#include "platform/Utf.h"
#include "verify/CorrectionDamage.h"
#include "verify/CorrectionFileFixture.h"
#include "verify/Harness.h"
#include "verify/Wvunpack.h"

namespace {

using fixtures::Expected;
using fixtures::Hex;
using verifytest::Bad;
using verifytest::Observed;

std::vector<std::string> Names(const std::string& path) {
  std::vector<std::string> names;
  for (const std::u16string& name : CorrectionFileNames(DecodeBytes(path)))
    names.push_back(EncodeBytes(name));
  return names;
}

TEST(CorrectionFileNames, AsNamedThenTheLibrarysThenEveryCaseOfTheExtension) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Names("/m/D.WV"), (V{"/m/D.WVC", "/m/D.WVc", "/m/D.wvc", "/m/D.wvC", "/m/D.wVc",
                                 "/m/D.wVC", "/m/D.Wvc", "/m/D.WvC"}));
  EXPECT_EQ(Names("/m/d.wv"), (V{"/m/d.wvc", "/m/d.wvC", "/m/d.WVC", "/m/d.wVc", "/m/d.wVC",
                                 "/m/d.Wvc", "/m/d.WvC", "/m/d.WVc"}));
  EXPECT_EQ(Names("/m/d.Wv")[0], "/m/d.Wvc");
  EXPECT_EQ(Names("/m/d.wV")[0], "/m/d.wVC");
  // Without a ".wv" ending only the letter is appended.
  EXPECT_EQ(Names("/m/song"), (V{"/m/songc", "/m/songC"}));
  EXPECT_EQ(Names("/m/SONG.BIN"), (V{"/m/SONG.BINC", "/m/SONG.BINc"}));
  EXPECT_EQ(Names("wv"), (V{"wvc", "wvC"}));
}

class CorrectionFileTest : public verifytest::CorrectionFileFixture {};

TEST_F(CorrectionFileTest, PairedAsTheUserNamedThemAndJudgedAsTheLibraryNamesThem) {
  const struct {
    const char* wv;
    const char* wvc;
    bool damaged;
  } rows[] = {
      {"D.WV", "D.WVC", true},   // copied from a system that writes upper case
      {"U.WV", "U.WVC", false},  //
      {"x.WV", "x.wvc", false},  // what the encoder writes for x.WV
      {"y.WV", "y.WVc", false},  // what the library's own opener looks for
      {"z.wv", "z.WVC", false},  //
      {"m.wV", "m.WvC", true},   // any case of the extension
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.wv);
    const Expected e = WriteHybrid(row.wv, row.wvc, row.damaged);
    const Observed o = worker_.Check(Path(row.wv));
    ASSERT_TRUE(o.opened) << o.openError;
    EXPECT_TRUE(o.mode & MODE_WVC) << "correction file not paired";
    EXPECT_TRUE(o.reads.correctionOpened);
    EXPECT_TRUE(o.md5Check);
    EXPECT_EQ(Bad(o), row.damaged);
    if (!row.damaged) {
      EXPECT_EQ(Hex(o.computed), Hex(e.sourceDigest));
    }

    if (!verifytest::HaveWvunpack()) continue;
    // The same two files under the names wvunpack pairs: its verdict must be ours.
    ASSERT_EQ(std::rename(Path(row.wv).c_str(), Path("peer.wv").c_str()), 0);
    ASSERT_EQ(std::rename(Path(row.wvc).c_str(), Path("peer.wvc").c_str()), 0);
    const verifytest::WvunpackResult peer = verifytest::RunWvunpack(Path("peer.wv"));
    ASSERT_TRUE(peer.ran);
    EXPECT_EQ(peer.exitCode != 0, row.damaged) << peer.output;
    EXPECT_EQ(peer.unpacked == Hex(e.sourceDigest), !row.damaged) << peer.output;
    std::remove(Path("peer.wv").c_str());
    std::remove(Path("peer.wvc").c_str());
  }
}

TEST_F(CorrectionFileTest, WhatStandsWhereTheCorrectionFileWouldBe) {
  // Another recording's correction file: other audio in blocks of the same size.
  Expected other;
  std::string otherError;
  fixtures::AudioSpec otherAudio = fixtures::FindKind("hybrid")->audio;
  otherAudio.frames = 44100;
  otherAudio.seed = 99;
  ASSERT_TRUE(fixtures::WriteWavpack(Path("other.wv"), otherAudio,
                                     fixtures::FindKind("hybrid")->encode, &other, &otherError))
      << otherError;
  const auto folder = [](const std::string& wvc) {
    ASSERT_TRUE(std::filesystem::create_directory(fixtures::FsPath(wvc)));
  };
  const auto empty = [](const std::string& wvc) {
    std::string error;
    ASSERT_TRUE(fixtures::WriteFile(wvc, "", &error)) << error;
  };
  const auto text = [](const std::string& wvc) {
    std::string error;
    ASSERT_TRUE(fixtures::WriteNotWavpack(wvc, &error)) << error;
  };
  const auto foreign = [&other](const std::string& wvc) {
    std::filesystem::create_hard_link(fixtures::FsPath(other.wvcPath), fixtures::FsPath(wvc));
  };
  CheckStands({
      // A file that is not hybrid needs no correction file, whatever has its name.
      {"lossless beside a folder", "int16", folder, true, true, false, false, false, false},
      {"lossless beside an empty file", "int16", empty, true, true, false, false, false, true},
      {"lossless beside a text file", "int16", text, true, true, false, false, false, true},
      // A hybrid file beside something that is no file has no correction file: checked lossy.
      {"hybrid beside a folder", "hybrid-no-wvc", folder, true, false, false, false, false, false},
      // One the library does not take is reported.
      {"hybrid beside an empty file", "hybrid-no-wvc", empty, true, false, true, true, true, true},
      // One that is not its own is refused by the library or fails its blocks.
      {"hybrid beside a text file", "hybrid-no-wvc", text, false, false, false, false, true, true},
      {"hybrid beside another's correction file", "hybrid-no-wvc", foreign, true, true, true, false,
       true, true},
  });
}

TEST(ShareBadBlocks, WhereTheFileFailsAloneIsTheFilesTheRestTheCorrectionFiles) {
  const auto calls = [](std::vector<uint64_t> at) {
    FailedCalls f;
    f.at = std::move(at);
    f.counted = static_cast<int>(f.at.size());
    return f;
  };
  struct Row {
    const char* what;
    std::vector<uint64_t> with, alone;
    int file, correction;
  } rows[] = {
      {"only the correction file", {4096, 90112}, {}, 0, 2},
      {"only the file", {4096, 90112}, {4096, 90112}, 2, 0},
      {"both, in other blocks", {4096, 50000, 90112}, {50000}, 1, 2},
      // A duplicated block of the file also throws its correction file out of step there.
      {"the file's damage costs its correction block", {4096, 4096}, {4096}, 2, 0},
      {"counted while opening", {0, 0}, {0}, 2, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const FailedCalls with = calls(r.with);
    const FailedCalls alone = calls(r.alone);
    const BadBlockShares shares = ShareBadBlocks(with.counted, with, &alone);
    EXPECT_EQ(shares.file, r.file);
    EXPECT_EQ(shares.correction, r.correction);
    // Not decoded alone: all are the file's, as before.
    EXPECT_EQ(ShareBadBlocks(with.counted, with, nullptr).file, with.counted);
  }
}

// Inverts the byte at `fraction` of the file's length: inside an audio block of these files.
void InvertByteAt(const std::string& path, double fraction) {
  FILE* f = std::fopen(path.c_str(), "r+b");
  ASSERT_NE(f, nullptr) << path;
  std::fseek(f, 0, SEEK_END);
  const long at = static_cast<long>(static_cast<double>(std::ftell(f)) * fraction);
  std::fseek(f, at, SEEK_SET);
  const int byte = std::fgetc(f);
  std::fseek(f, at, SEEK_SET);
  std::fputc(byte ^ 0xFF, f);
  std::fclose(f);
}

// The damage of a hybrid file, made by our encoder and by the wavpack command, in the file, in
// its correction file and in both, is traced to the file that holds it; the counts are
// wvunpack's for the two files together and for the file alone.
TEST_F(CorrectionFileTest, DamageIsTracedToTheFileThatHoldsIt) {
  const struct {
    const char* what;
    bool file, correction;
  } rows[] = {{"neither", false, false},
              {"the correction file", false, true},
              {"the file", true, false},
              {"both", true, true}};
  const bool haveCli = verifytest::HaveCommand("wavpack") && verifytest::HaveCommand("sox");
  for (const bool cli : {false, true}) {
    if (cli && !haveCli) continue;
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(cli ? "wavpack -b3 -c, " : "our encoder, ") + row.what);
      const std::string wv = Path(std::string(cli ? "cli-" : "own-") + row.what + ".wv");
      if (cli) {
        const verifytest::CommandResult source =
            verifytest::RunCommand({"sox", "-R", "-n", "-r", "44100", "-c", "2", "-b", "16",
                                    Path("source.wav"), "synth", "10", "pinknoise"});
        ASSERT_TRUE(source.ran && source.exitCode == 0) << source.output;
        const verifytest::CommandResult encoded = verifytest::RunCommand(
            {"wavpack", "-q", "-y", "-b3", "-c", "-m", Path("source.wav"), "-o", wv});
        ASSERT_TRUE(encoded.ran && encoded.exitCode == 0) << encoded.output;
      } else {
        fixtures::Expected e;
        std::string error;
        fixtures::AudioSpec audio = fixtures::FindKind("hybrid")->audio;
        audio.frames = 441000;
        ASSERT_TRUE(
            fixtures::WriteWavpack(wv, audio, fixtures::FindKind("hybrid")->encode, &e, &error))
            << error;
      }
      if (row.file) InvertByteAt(wv, 0.25);
      if (row.correction) InvertByteAt(wv + "c", 0.75);

      const Observed o = worker_.Check(wv);
      ASSERT_TRUE(o.opened) << o.openError;
      ASSERT_TRUE(o.mode & MODE_WVC);
      EXPECT_EQ(o.errors != 0, row.file || row.correction);
      // Decoded alone only when there is damage to place.
      EXPECT_EQ(o.failedAlone.has_value(), o.errors != 0);
      EXPECT_EQ(o.failed.at.size(), static_cast<size_t>(o.errors));
      const BadBlockShares shares =
          ShareBadBlocks(o.errors, o.failed, o.failedAlone ? &*o.failedAlone : nullptr);
      EXPECT_EQ(shares.file != 0, row.file);
      EXPECT_EQ(shares.correction != 0, row.correction);

      if (!verifytest::HaveWvunpack()) continue;
      EXPECT_EQ(verifytest::RunWvunpack(wv).failedBlocks, o.errors);
      ASSERT_EQ(std::rename((wv + "c").c_str(), Path("away").c_str()), 0);
      EXPECT_EQ(verifytest::RunWvunpack(wv).failedBlocks, shares.file) << "the file alone";
      ASSERT_EQ(std::rename(Path("away").c_str(), (wv + "c").c_str()), 0);
    }
  }
}

}  // namespace
