// Opening a file for a check where Linux shows more: a pipe and a file without read permission,
// names that only Linux takes (any bytes but '/' and NUL), and the descriptors the files use.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wavpack/wavpack.h>

#include <cstdio>
#include <string>

#include "fixtures/Fixtures.h"
#include "verify/WavpackFileFixture.h"

namespace {

class WavpackFileLinuxTest : public verifytest::WavpackFileFixture {};

int OpenDescriptors() {
  int count = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d)) ++count;
    closedir(d);
  }
  return count;
}

TEST_F(WavpackFileLinuxTest, APipeIsNeverWaitedFor) {
  ASSERT_EQ(mkfifo(Path("pipe.wv").c_str(), 0644), 0);
  ExpectOpenError(Path("pipe.wv"), false);  // never waits for a writer
}

TEST_F(WavpackFileLinuxTest, UnreadableFileCannotBeOpened) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  Write(Path("locked.wv"), "int16");
  ASSERT_EQ(chmod(Path("locked.wv").c_str(), 0), 0);
  char error[256];
  EXPECT_EQ(OpenForCheck(DecodeBytes(Path("locked.wv")), error), nullptr);
  EXPECT_STREQ(error, "can't open file");
}

TEST_F(WavpackFileLinuxTest, OpensNamesOfAnyBytesExactly) {
  // Invalid UTF-8, control characters, a backslash: bytes that are names on Linux only.
  for (const std::string name : {"bad \xFF\xFE utf8.wv", "line\nbreak.wv", "tab\tand\\back.wv"}) {
    SCOPED_TRACE(name);
    ExpectCheckedWithItsCorrectionFile(name);
  }
}

TEST_F(WavpackFileLinuxTest, ClosingTheContextClosesBothFiles) {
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

TEST_F(WavpackFileLinuxTest, FilesOpenCloseOnExec) {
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

}  // namespace
