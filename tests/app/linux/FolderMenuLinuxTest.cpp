// The folder-menu entry on Linux: the store and the file-manager actions in the data home, what
// happens when they cannot be written, and the inputs taken from the process (the session from
// DISPLAY/WAYLAND_DISPLAY, $XDG_DATA_HOME, the running executable).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "app/FolderMenu.h"
#include "app/FolderMenuFixture.h"
#include "platform/MessageBox.h"
#include "platform/linux/FolderMenuActions.h"

namespace fs = std::filesystem;

namespace {

using foldermenutest::Command;
using foldermenutest::kCreated;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class FolderMenuLinuxTest : public foldermenutest::FolderMenuFixture {
 protected:
  std::string ScriptPath() const { return DataHome() + "/nautilus/scripts/Quillbrook"; }
  std::string MenuPath() const { return DataHome() + "/kio/servicemenus/quillbrook.desktop"; }
};

TEST_F(FolderMenuLinuxTest, OutsideADesktopSessionNothingIsWritten) {
  Run("/opt/qb/quillbrook", false);
  EXPECT_FALSE(fs::exists(DataHome()));
}

TEST_F(FolderMenuLinuxTest, TheFileManagerActionsFollowTheProgram) {
  Run("/opt/qb/quillbrook");
  EXPECT_EQ(ReadFile(ScriptPath()), NautilusScript("/opt/qb/quillbrook"));
  std::string entry;
  ASSERT_TRUE(ServiceMenu("/opt/qb/quillbrook", entry));
  EXPECT_EQ(ReadFile(MenuPath()), entry);
  for (const std::string& path : {ScriptPath(), MenuPath()}) {
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u) << path;
  }

  Run("/home/u/bin/quillbrook");
  EXPECT_EQ(ReadFile(ScriptPath()), NautilusScript("/home/u/bin/quillbrook"));
}

TEST_F(FolderMenuLinuxTest, UnwritableStoreIsSkippedSilently) {
  fs::create_directories(DataHome());
  std::ofstream(DataHome() + "/quillbrook") << "not a folder";
  Run("/opt/qb/quillbrook");
  EXPECT_TRUE(box_.shown.empty());
  EXPECT_FALSE(fs::exists(DataHome() + "/nautilus"));
  EXPECT_FALSE(fs::exists(DataHome() + "/kio"));
}

TEST_F(FolderMenuLinuxTest, NoMessageAndNoCommandWhenTheActionsCannotBeWritten) {
  fs::create_directories(DataHome());
  std::ofstream(DataHome() + "/nautilus") << "not a folder";
  Run("/opt/qb/quillbrook");
  EXPECT_TRUE(box_.shown.empty());
  EXPECT_EQ(Stored(), u"");
  // Once the way is clear the next start does it all.
  fs::remove(DataHome() + "/nautilus");
  Run("/opt/qb/quillbrook");
  ASSERT_EQ(box_.shown.size(), 1u);
  EXPECT_EQ(box_.shown[0].text, kCreated);
}

TEST_F(FolderMenuLinuxTest, PathThatNoDesktopEntryCanHoldGetsOnlyTheScript) {
  // A menu left from an earlier location must not keep starting that program.
  Run("/opt/qb/quillbrook");
  ASSERT_TRUE(fs::exists(MenuPath()));
  Run("/opt/\xff/quillbrook");
  EXPECT_EQ(box_.shown.size(), 2u);
  EXPECT_FALSE(fs::exists(MenuPath()));
  EXPECT_EQ(ReadFile(ScriptPath()), NautilusScript("/opt/\xff/quillbrook"));
}

// The process's own inputs: the session from DISPLAY/WAYLAND_DISPLAY, the store and actions
// in $XDG_DATA_HOME, the program's path from the running executable, the current box.
TEST_F(FolderMenuLinuxTest, TakesItsInputsFromTheProcess) {
  const char* names[] = {"DISPLAY", "WAYLAND_DISPLAY", "XDG_DATA_HOME"};
  std::vector<std::pair<bool, std::string>> saved;
  for (const char* name : names) {
    const char* value = std::getenv(name);
    saved.push_back({value != nullptr, value ? value : ""});
  }
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  ::setenv("XDG_DATA_HOME", DataHome().c_str(), 1);
  SetMessageBox(&box_);
  RegisterFolderMenu();
  const bool wroteOutsideSession = fs::exists(DataHome());
  ::setenv("WAYLAND_DISPLAY", "wayland-0", 1);
  RegisterFolderMenu();
  SetMessageBox(nullptr);
  for (size_t i = 0; i < saved.size(); ++i) {
    if (saved[i].first) {
      ::setenv(names[i], saved[i].second.c_str(), 1);
    } else {
      ::unsetenv(names[i]);
    }
  }
  EXPECT_FALSE(wroteOutsideSession);
  ASSERT_EQ(box_.shown.size(), 1u);
  EXPECT_EQ(box_.shown[0].text, kCreated);
  EXPECT_EQ(Stored(), Command(fs::read_symlink("/proc/self/exe").string()));
  EXPECT_TRUE(fs::exists(ScriptPath()));
}

}  // namespace
