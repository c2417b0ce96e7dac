#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wavpack/wavpack.h>

#include <cstring>
#include <string>
#include <vector>

#include "fixtures/Fixtures.h"
#include "verify/Harness.h"

namespace {

using fixtures::Expected;
using fixtures::Hex;

class WavpackFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }
  std::string Path(const std::string& name) const { return dir_.path() + "/" + name; }

  Expected Write(const std::string& path, const char* kind) {
    Expected e;
    std::string error;
    const fixtures::Kind* k = fixtures::FindKind(kind);
    EXPECT_NE(k, nullptr) << kind;
    EXPECT_TRUE(fixtures::WriteWavpack(path, k->audio, k->encode, &e, &error)) << error;
    return e;
  }

  fixtures::TempDir dir_;
};

int OpenDescriptors() {
  int count = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d)) ++count;
    closedir(d);
  }
  return count;
}

TEST_F(WavpackFileTest, OpenErrorsName) {
  ASSERT_TRUE(fixtures::WriteEmptyFile(Path("empty.wv"), nullptr));
  ASSERT_TRUE(fixtures::WriteNotWavpack(Path("text.wv"), nullptr));
  ASSERT_EQ(mkdir(Path("folder.wv").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo(Path("pipe.wv").c_str(), 0644), 0);
  const struct {
    std::string name;
    bool libraryReason;  // the library's own words, as its own opener gives them
  } rows[] = {
      {"missing.wv", false}, {"folder.wv", false}, {"pipe.wv", false},  // never waits for a writer
      {"", false},           {"empty.wv", true},   {"text.wv", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = row.name.empty() ? std::string() : Path(row.name);
    char error[256];
    std::memset(error, 'x', sizeof error);
    EXPECT_EQ(OpenForCheck(DecodeBytes(path), error), nullptr);
    ASSERT_NE(std::memchr(error, '\0', sizeof error), nullptr);
    if (!row.libraryReason) {
      EXPECT_STREQ(error, "can't open file");
      continue;
    }
    char reference[256] = {};
    EXPECT_EQ(WavpackOpenFileInput(path.c_str(), reference, CheckOpenFlags(), 0), nullptr);
    EXPECT_STRNE(reference, "");
    EXPECT_STREQ(error, reference);
  }
}

TEST_F(WavpackFileTest, UnreadableFileCannotBeOpened) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  Write(Path("locked.wv"), "int16");
  ASSERT_EQ(chmod(Path("locked.wv").c_str(), 0), 0);
  char error[256];
  EXPECT_EQ(OpenForCheck(DecodeBytes(Path("locked.wv")), error), nullptr);
  EXPECT_STREQ(error, "can't open file");
}

TEST_F(WavpackFileTest, OpensOddNamesExactly) {
  // Names are bytes: invalid UTF-8, control characters, a leading '-', a backslash. The
  // correction file is found by appending "c" to those same bytes.
  const std::string names[] = {
      "bad \xFF\xFE utf8.wv",
      "line\nbreak.wv",
      "-starts-with-dash.wv",
      "-",
      "tab\tand\\back.wv",
      "caf\xC3\xA9 \xE2\x80\x93 \xF0\x9F\x8E\xB5.wv",
      "SONG.WV",
  };
  verifytest::WorkerThread worker;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const Expected e = Write(Path(name), "hybrid");
    ASSERT_FALSE(e.wvcPath.empty());
    const verifytest::Observed o = worker.Check(Path(name));
    ASSERT_TRUE(o.opened) << o.openError;
    EXPECT_TRUE(o.mode & MODE_WVC) << "correction file not found";
    EXPECT_TRUE(o.md5Check);
    EXPECT_EQ(Hex(o.computed), Hex(e.sourceDigest));
  }
}

TEST_F(WavpackFileTest, LeadingDashInARelativePathNamesAFile) {
  Write(Path("-"), "int16");
  char saved[4096];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(chdir(dir_.path().c_str()), 0);
  char error[256];
  WavpackContext* context = OpenForCheck(u"-", error);
  ASSERT_EQ(chdir(saved), 0);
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
      ASSERT_EQ(unlink(e.wvcPath.c_str()), 0);
    }
    WavpackContext* context = OpenForCheck(DecodeBytes(e.path), error);
    ASSERT_NE(context, nullptr) << error;
    const int mode = WavpackGetMode(context);
    EXPECT_EQ((mode & MODE_WVC) != 0, withWvc);
    EXPECT_EQ((mode & MODE_LOSSLESS) != 0, withWvc);
    WavpackCloseFile(context);
  }
}

TEST_F(WavpackFileTest, ClosingTheContextClosesBothFiles) {
  Write(Path("h.wv"), "hybrid");
  Write(Path("plain.wv"), "int16");
  ASSERT_TRUE(fixtures::WriteNotWavpack(Path("text.wv"), nullptr));
  ASSERT_TRUE(fixtures::WriteNotWavpack(Path("text.wvc"), nullptr));
  const int before = OpenDescriptors();
  for (int round = 0; round < 3; ++round) {
    for (const char* name : {"h.wv", "plain.wv", "text.wv", "missing.wv"}) {
      char error[256];
      WavpackContext* context = OpenForCheck(DecodeBytes(Path(name)), error);
      if (context) {
        EXPECT_GT(OpenDescriptors(), before);
        WavpackCloseFile(context);
      }
    }
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(WavpackFileTest, FilesOpenCloseOnExec) {
  Write(Path("h.wv"), "hybrid");
  const int before = OpenDescriptors();
  char error[256];
  WavpackContext* context = OpenForCheck(DecodeBytes(Path("h.wv")), error);
  ASSERT_NE(context, nullptr) << error;
  int checked = 0;
  for (int fd = 3; fd < 1024; ++fd) {
    char link[64], target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0) continue;
    target[n] = '\0';
    if (std::string(target).rfind(dir_.path(), 0) != 0) continue;
    EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC) << target;
    ++checked;
  }
  EXPECT_EQ(checked, 2);
  WavpackCloseFile(context);
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(WavpackFileTest, ReadsBeyondFourGibibytes) {
  // A file whose header leaves the length open: the library takes the length from the last
  // block with audio, which it finds by seeking back from the end of the file. Here the last
  // audio block and the digest's block lie past a hole of 5 GiB, so a reader with 32-bit
  // lengths or offsets would look in the wrong place.
  const Expected e = Write(Path("source.wv"), "unknown-length");
  std::string bytes;
  {
    FILE* f = std::fopen(e.path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    std::fclose(f);
  }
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
  const int fd = open(big.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  const off_t hole = off_t{5} << 30;
  const std::string tail = bytes.substr(lastAudio);
  const bool written =
      pwrite(fd, bytes.data(), lastAudio, 0) == static_cast<ssize_t>(lastAudio) &&
      pwrite(fd, tail.data(), tail.size(), lastAudio + hole) == static_cast<ssize_t>(tail.size());
  close(fd);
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
