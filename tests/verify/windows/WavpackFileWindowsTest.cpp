// Opening a file for a check where Windows shows more: a file another program holds open without
// sharing, and whether closing lets go of the files.
#include <gtest/gtest.h>
#include <wavpack/wavpack.h>

#include <string>

#include "fixtures/FsPath.h"
#include "platform/windows/WinApi.h"
#include "verify/WavpackFileFixture.h"

namespace {

class WavpackFileWindowsTest : public verifytest::WavpackFileFixture {};

// True when no handle is open on the file: only then can it be opened without sharing.
bool Released(const std::string& path) {
  HANDLE alone = CreateFileW(fixtures::FsPath(path).c_str(), GENERIC_READ, 0, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (alone == INVALID_HANDLE_VALUE) return false;
  CloseHandle(alone);
  return true;
}

TEST_F(WavpackFileWindowsTest, AFileHeldWithoutSharingCannotBeOpened) {
  Write(Path("held.wv"), "int16");
  HANDLE held = CreateFileW(fixtures::FsPath(Path("held.wv")).c_str(), GENERIC_READ, 0, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  ExpectOpenError(Path("held.wv"), false);
  CloseHandle(held);
  char error[256];
  WavpackContext* context = OpenForCheck(DecodeBytes(Path("held.wv")), error);
  ASSERT_NE(context, nullptr) << error;
  WavpackCloseFile(context);
}

TEST_F(WavpackFileWindowsTest, ClosingTheContextReleasesBothFiles) {
  const fixtures::Expected e = Write(Path("h.wv"), "hybrid");
  for (int round = 0; round < 3; ++round) {
    char error[256];
    WavpackContext* context = OpenForCheck(DecodeBytes(e.path), error);
    ASSERT_NE(context, nullptr) << error;
    EXPECT_FALSE(Released(e.path));
    EXPECT_FALSE(Released(e.wvcPath));
    WavpackCloseFile(context);
    EXPECT_TRUE(Released(e.path));
    EXPECT_TRUE(Released(e.wvcPath));
  }
}

}  // namespace
