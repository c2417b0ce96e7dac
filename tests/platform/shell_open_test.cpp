/*
 * Tests the desktop test and the start of xdg-open, using a fake opener that writes down how it
 * was started. The fixture puts the fake first on PATH, and each run leaves one record holding its
 * arguments, stream targets and session. The tests call the opener, check that no child process
 * remains, then read the records back. PATH and the display variables are shared by the whole
 * process, so the fixture saves them before a test and restores them afterwards.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/ArgumentRecords.h"
#include "platform/ShellOpen.h"

namespace fs = std::filesystem;

namespace {

// Puts a fake xdg-open first on PATH that records its arguments (NUL-separated), where its
// standard streams lead and its session, one record file per start.
class ShellOpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qb-open-XXXXXX";
    root_ = ::mkdtemp(pattern);
    bin_ = root_ + "/bin";
    records_ = root_ + "/records";
    fs::create_directories(bin_);
    fs::create_directories(records_);
    const std::string fake = bin_ + "/xdg-open";
    // The stream targets are read before the braces, because inside them descriptor 1 is the
    // record file itself. $$ remains the script's own process number within $(...), so readlink
    // does not report the pipe of the substitution. Field 6 of /proc/<pid>/stat is the session.
    // The record is written under a hidden name and then moved, so a finished name means a
    // complete record.
    std::ofstream(fake)
        << "#!/bin/sh\n"
           "out=\"" +
               records_ +
               "\"\n"
               "fd0=$(/bin/readlink /proc/$$/fd/0); fd1=$(/bin/readlink /proc/$$/fd/1)\n"
               "fd2=$(/bin/readlink /proc/$$/fd/2)\n"
               "{ for a do printf '%s\\0' \"$a\"; done\n"
               "  printf '%s\\0' \"$fd0\" \"$fd1\" \"$fd2\"\n"
               "  read -r stat < /proc/$$/stat; set -- $stat; printf '%s\\0' \"$6\"\n"
               "} > \"$out/.$$\" && /bin/mv \"$out/.$$\" \"$out/$$\"\n";
    ::chmod(fake.c_str(), 0755);
    const char* path = std::getenv("PATH");
    // Copied at once, since the setenv below may invalidate the pointer getenv returned.
    savedPath_ = path ? path : "";
    ::setenv("PATH", (bin_ + ":" + savedPath_).c_str(), 1);
    SaveEnv("DISPLAY", savedDisplay_);
    SaveEnv("WAYLAND_DISPLAY", savedWayland_);
  }
  void TearDown() override {
    ::setenv("PATH", savedPath_.c_str(), 1);
    RestoreEnv("DISPLAY", savedDisplay_);
    RestoreEnv("WAYLAND_DISPLAY", savedWayland_);
    fs::remove_all(root_);
  }

  static void SaveEnv(const char* name, std::pair<bool, std::string>& saved) {
    const char* value = std::getenv(name);
    // The flag keeps "unset" apart from "set but empty", which the text alone could not tell
    // RestoreEnv.
    saved = {value != nullptr, value ? value : ""};
  }
  static void RestoreEnv(const char* name, const std::pair<bool, std::string>& saved) {
    if (saved.first) {
      ::setenv(name, saved.second.c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }

  // The records of `count` starts; the opener runs detached, so its record may come later.
  std::vector<std::vector<std::string>> Records(size_t count) {
    return fixtures::ArgumentRecords(records_, count, false);
  }

  static void ExpectNoChildLeft() {
    int status;
    errno = 0;
    // waitpid gives -1 with ECHILD only when the process has no children at all. A child still
    // running would give 0 and an unreaped one its process number, so both would fail here.
    EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
  }

  std::string root_, bin_, records_, savedPath_;
  std::pair<bool, std::string> savedDisplay_, savedWayland_;
};

TEST(DesktopSessionTest, AnyDisplayCounts) {
  struct Row {
    const char* display;
    const char* wayland;
    bool desktop;
  };
  // An empty value counts the same as an unset one: {"", ""} is no desktop, while one non-empty
  // value is enough.
  const Row rows[] = {{":0", nullptr, true},     {nullptr, "wayland-0", true}, {"", "", false},
                      {nullptr, nullptr, false}, {"", "wayland-1", true},      {":1", "", true}};
  for (const Row& row : rows) {
    EXPECT_EQ(IsDesktopSession(row.display, row.wayland), row.desktop)
        << (row.display ? row.display : "(unset)") << " "
        << (row.wayland ? row.wayland : "(unset)");
  }
}

TEST_F(ShellOpenTest, OpenerGetsTheExactPathDetachedAndSilenced) {
  std::string cwd = fs::current_path().string();
  struct Row {
    std::string path;
    std::string expected;
  };
  const Row rows[] = {
      {"/music/it's \"$(touch PWNED)\" `x`\n\xff;|&/BadFiles.txt",
       "/music/it's \"$(touch PWNED)\" `x`\n\xff;|&/BadFiles.txt"},
      // Not an option and not a URL: relative paths are made absolute.
      {"-rf/BadFiles.txt", cwd + "/-rf/BadFiles.txt"},
      {"http:/example/BadFiles.txt", cwd + "/http:/example/BadFiles.txt"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.expected);
    // Emptied for each row, so that the one record found belongs to this row's start.
    fs::remove_all(records_);
    fs::create_directories(records_);
    ASSERT_TRUE(StartDesktopOpen(row.path));
    ExpectNoChildLeft();
    const auto records = Records(1);
    ASSERT_EQ(records.size(), 1u);
    const std::vector<std::string>& r = records[0];
    // One path argument, three stream targets and the session. A path split at its spaces or
    // newline would give more than five.
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[0], row.expected);
    EXPECT_EQ(r[1], "/dev/null");
    EXPECT_EQ(r[2], "/dev/null");
    EXPECT_EQ(r[3], "/dev/null");
    EXPECT_NE(r[4], std::to_string(::getsid(0)));  // its own session
  }
  // This file would appear in the current folder if a shell had expanded the $(touch PWNED) in the
  // first path.
  EXPECT_FALSE(fs::exists("PWNED"));
}

TEST_F(ShellOpenTest, OnlyInADesktopSession) {
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  OpenInDesktop("/first/BadFiles.txt");
  ::setenv("WAYLAND_DISPLAY", "wayland-0", 1);
  OpenInDesktop("/second/BadFiles.txt");
  ExpectNoChildLeft();
  // The call without a display came first, so a start from it would show up as another record or
  // as the wrong path.
  const auto records = Records(1);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0][0], "/second/BadFiles.txt");
}

TEST_F(ShellOpenTest, MissingOpenerIsReportedAndLeavesNothingBehind) {
  ::setenv("PATH", root_.c_str(), 1);  // no xdg-open there
  EXPECT_FALSE(StartDesktopOpen("/music/BadFiles.txt"));
  EXPECT_FALSE(StartDesktopOpen(""));
  ExpectNoChildLeft();
}

}  // namespace
