#pragma once
// What the correction file's tests share: hybrid files written under any names, what counts as a
// bad verdict, and the cases of what stands where a correction file would be, each judged as
// wvunpack judges the same files where it runs.
#include <gtest/gtest.h>
#include <wavpack/wavpack.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "fixtures/Fixtures.h"
#include "verify/Harness.h"
#include "verify/Wvunpack.h"

namespace verifytest {

using fixtures::Expected;

inline bool Bad(const Observed& o) {
  return !o.opened || o.errors != 0 || o.decodedSamples != static_cast<uint64_t>(o.headerSamples) ||
         (o.md5Check && (!o.md5Readable || std::memcmp(o.computed, o.stored, 16) != 0)) ||
         o.correctionUnused;
}

// What stands at the name a file's correction file would have, and what comes of it.
struct StandRow {
  const char* what;
  const char* kind;
  std::function<void(const std::string& wvc)> make;  // puts it there
  bool opens;
  bool lossless;  // the digest is compared
  bool offered;   // a correction file was handed to the library
  bool unused;    // ... and it did not take it
  bool bad;
  bool peerSees;  // wvunpack finds a file of its own there to judge
};

class CorrectionFileFixture : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }
  std::string Path(const std::string& name) const { return dir_.path() + "/" + name; }

  // A hybrid file at `wv` whose correction file is at `wvc`; damaged: one byte of the correction
  // file inverted in the middle.
  Expected WriteHybrid(const std::string& wv, const std::string& wvc, bool damaged = false) {
    Expected e;
    std::string error;
    fixtures::AudioSpec audio = fixtures::FindKind("hybrid")->audio;
    audio.frames = 44100;
    EXPECT_TRUE(
        fixtures::WriteWavpack(Path(wv), audio, fixtures::FindKind("hybrid")->encode, &e, &error))
        << error;
    EXPECT_EQ(std::rename(e.wvcPath.c_str(), Path(wvc).c_str()), 0);
    if (damaged) {
      FILE* f = std::fopen(Path(wvc).c_str(), "r+b");
      EXPECT_NE(f, nullptr);
      std::fseek(f, 0, SEEK_END);
      const long middle = std::ftell(f) / 2;
      std::fseek(f, middle, SEEK_SET);
      const int byte = std::fgetc(f);
      std::fseek(f, middle, SEEK_SET);
      std::fputc(byte ^ 0xFF, f);
      std::fclose(f);
    }
    return e;
  }

  // Each row's file beside what the row puts at its correction file's name.
  void CheckStands(const std::vector<StandRow>& rows) {
    int n = 0;
    for (const auto& row : rows) {
      SCOPED_TRACE(row.what);
      const std::string wv = Path(std::string("f").append(std::to_string(n++)).append(".wv"));
      Expected e;
      std::string error;
      fixtures::AudioSpec audio = fixtures::FindKind(row.kind)->audio;
      audio.frames = 44100;
      ASSERT_TRUE(
          fixtures::WriteWavpack(wv, audio, fixtures::FindKind(row.kind)->encode, &e, &error))
          << error;
      row.make(wv + "c");
      const Observed o = worker_.Check(wv);
      EXPECT_EQ(o.opened, row.opens) << o.openError;
      EXPECT_EQ(Bad(o), row.bad);
      if (!o.opened) {
        EXPECT_EQ(o.openError, "not compatible with this version of correction file!");
      } else {
        EXPECT_EQ(o.md5Check, row.lossless);
        EXPECT_EQ(o.reads.correctionOpened, row.offered);
        EXPECT_EQ(o.correctionUnused, row.unused);
        EXPECT_EQ((o.mode & MODE_WVC) != 0, row.offered && !row.unused);
        EXPECT_EQ(o.decodedSamples, static_cast<uint64_t>(e.decodedSamples));
      }

      if (!HaveWvunpack() || !row.peerSees) continue;
      // wvunpack finds the same files under these names. It agrees, but for the empty correction
      // file: it checks the lossy audio and calls that fine, where the lossless audio was never
      // verified.
      const WvunpackResult peer = RunWvunpack(wv);
      ASSERT_TRUE(peer.ran);
      EXPECT_EQ(peer.exitCode != 0, row.bad && !row.unused) << peer.output;
    }
  }

  fixtures::TempDir dir_;
  WorkerThread worker_;
};

}  // namespace verifytest
