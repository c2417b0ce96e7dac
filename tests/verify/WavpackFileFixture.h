#pragma once
// What the tests of opening a file for a check share: generated files in a fresh folder, and the
// two outcomes every opening case comes to.
#include <gtest/gtest.h>
#include <wavpack/wavpack.h>

#include <cstring>
#include <string>

#include "fixtures/Fixtures.h"
#include "platform/Utf.h"
#include "verify/Harness.h"
#include "verify/WavpackFile.h"

namespace verifytest {

class WavpackFileFixture : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }
  std::string Path(const std::string& name) const { return dir_.path() + "/" + name; }

  fixtures::Expected Write(const std::string& path, const char* kind) {
    fixtures::Expected e;
    std::string error;
    const fixtures::Kind* k = fixtures::FindKind(kind);
    EXPECT_NE(k, nullptr) << kind;
    EXPECT_TRUE(fixtures::WriteWavpack(path, k->audio, k->encode, &e, &error)) << error;
    return e;
  }

  // The file at `path` cannot be opened: with the library's own words when it reached the file
  // and found no WavPack in it (as its own opener gives them), else "can't open file".
  static void ExpectOpenError(const std::string& path, bool libraryReason) {
    char error[256];
    std::memset(error, 'x', sizeof error);
    EXPECT_EQ(OpenForCheck(DecodeBytes(path), error), nullptr);
    ASSERT_NE(std::memchr(error, '\0', sizeof error), nullptr);
    if (!libraryReason) {
      EXPECT_STREQ(error, "can't open file");
      return;
    }
    char reference[256] = {};
    EXPECT_EQ(WavpackOpenFileInput(path.c_str(), reference, CheckOpenFlags(), 0), nullptr);
    EXPECT_STRNE(reference, "");
    EXPECT_STREQ(error, reference);
  }

  // A hybrid file written under `name` is checked with its correction file, found by appending
  // "c" to the same bytes, and its audio is the source's.
  void ExpectCheckedWithItsCorrectionFile(const std::string& name) {
    const fixtures::Expected e = Write(Path(name), "hybrid");
    ASSERT_FALSE(e.wvcPath.empty());
    const Observed o = worker_.Check(Path(name));
    ASSERT_TRUE(o.opened) << o.openError;
    EXPECT_TRUE(o.mode & MODE_WVC) << "correction file not found";
    EXPECT_TRUE(o.md5Check);
    EXPECT_EQ(fixtures::Hex(o.computed), fixtures::Hex(e.sourceDigest));
  }

  fixtures::TempDir dir_;
  WorkerThread worker_;
};

}  // namespace verifytest
