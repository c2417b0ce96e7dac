// Reads that fail part-way, as on a bad sector or a share that went away: the check keeps the
// system's reason, and the library's words never blame the file's content for it.
#include <gtest/gtest.h>
#include <wavpack/wavpack.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "fixtures/Fixtures.h"
#include "platform/FileStream.h"
#include "platform/Utf.h"
#include "verify/Harness.h"

namespace {

using fixtures::Expected;
using verifytest::Observed;

// Where the injected fault sits: every read of `stream` that reaches byte `from` fails there.
struct Fault {
  CheckedStream stream = CheckedStream::File;
  int64_t from = 0;
};
Fault fault;

size_t FailingRead(CheckedStream which, std::FILE* file, int64_t at, void* data, size_t count,
                   std::u16string& failure) {
  if (which != fault.stream || at + static_cast<int64_t>(count) <= fault.from) {
    return ReadStreamAt(file, at, data, count, failure);
  }
  const size_t before = at < fault.from ? static_cast<size_t>(fault.from - at) : 0;
  const size_t n = ReadStreamAt(file, at, data, before, failure);
  failure = u"input/output error";
  return n;
}

class ReadFailureTest : public ::testing::Test {
 protected:
  // A file of many blocks, so that a fault in its middle leaves blocks before it.
  Expected Write(const std::string& name, const char* kind) {
    fixtures::AudioSpec audio = fixtures::FindKind(kind)->audio;
    audio.frames = 44100 * 2;
    fixtures::EncodeSpec encode = fixtures::FindKind(kind)->encode;
    encode.blockSamples = 4410;
    Expected e;
    std::string error;
    EXPECT_TRUE(fixtures::WriteWavpack(dir_.path() + "/" + name, audio, encode, &e, &error))
        << error;
    return e;
  }
  static int64_t SizeOf(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 0;
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fclose(f);
    return size;
  }

  fixtures::TempDir dir_;
  verifytest::WorkerThread worker_;
};

TEST_F(ReadFailureTest, AFailurePartWayIsKeptWithItsReason) {
  const Expected e = Write("lossless.wv", "int16");
  fault = {CheckedStream::File, SizeOf(e.path) / 2};
  const Observed o = worker_.Check(e.path, FailingRead);
  ASSERT_TRUE(o.opened) << o.openError;
  ASSERT_TRUE(o.reads.fileFailure.has_value());
  EXPECT_EQ(*o.reads.fileFailure, u"input/output error");
  EXPECT_FALSE(o.reads.correctionFailure.has_value());
  EXPECT_GT(o.decodedSamples, 0u);
  EXPECT_LT(o.decodedSamples, static_cast<uint64_t>(e.decodedSamples));
  // Every byte before the fault reached the library, as if the file ended there.
  std::string bytes(static_cast<size_t>(SizeOf(e.path)), '\0');
  FILE* in = std::fopen(e.path.c_str(), "rb");
  ASSERT_NE(in, nullptr);
  ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), in), bytes.size());
  std::fclose(in);
  std::string error;
  const std::string cut = dir_.path() + "/cut.wv";
  ASSERT_TRUE(fixtures::WriteFile(cut, bytes.substr(0, static_cast<size_t>(fault.from)), &error))
      << error;
  EXPECT_EQ(o.decodedSamples, worker_.Check(cut).decodedSamples);

  // The same file read whole: no failure is left over from the last one.
  const Observed whole = worker_.Check(e.path);
  EXPECT_FALSE(whole.reads.fileFailure.has_value());
  EXPECT_EQ(whole.decodedSamples, static_cast<uint64_t>(e.decodedSamples));
}

TEST_F(ReadFailureTest, ACorrectionFileThatFailsPartWayIsKeptApart) {
  const Expected e = Write("hybrid.wv", "hybrid");
  fault = {CheckedStream::Correction, SizeOf(e.wvcPath) / 2};
  const Observed o = worker_.Check(e.path, FailingRead);
  ASSERT_TRUE(o.opened) << o.openError;
  ASSERT_TRUE(o.reads.correctionFailure.has_value());
  EXPECT_EQ(*o.reads.correctionFailure, u"input/output error");
  EXPECT_FALSE(o.reads.fileFailure.has_value());
  EXPECT_TRUE(o.reads.correctionOpened);

  // Failing at its first byte, it is never taken: reported as failed and as not used.
  fault = {CheckedStream::Correction, 0};
  const Observed first = worker_.Check(e.path, FailingRead);
  ASSERT_TRUE(first.opened) << first.openError;
  EXPECT_TRUE(first.reads.correctionFailure.has_value());
  EXPECT_TRUE(first.correctionUnused);
  EXPECT_FALSE(first.md5Check);
}

TEST_F(ReadFailureTest, AFailureWhileOpeningGivesTheSystemsReason) {
  const Expected plain = Write("plain.wv", "int16");
  const Expected hybrid = Write("hybrid.wv", "hybrid");
  const struct {
    std::string path;
    Fault at;
    const char* error;
  } rows[] = {
      {plain.path, {CheckedStream::File, 10}, "can't read file: input/output error"},
      {hybrid.path,
       {CheckedStream::Correction, 1},
       "can't read correction file: input/output error"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.error);
    fault = row.at;
    const Observed o = worker_.Check(row.path, FailingRead);
    EXPECT_FALSE(o.opened);
    EXPECT_EQ(o.openError, row.error);
  }
}

}  // namespace
