#include "app/FolderMenu.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/FolderMenuTexts.h"
#include "fixtures/Fixtures.h"
#include "fixtures/RecordingBox.h"
#include "platform/MessageBox.h"
#include "platform/RegistryStore.h"
#include "platform/Utf.h"
#include "platform/linux/FolderMenuActions.h"
#include "support/system/RegistryKey.h"

namespace fs = std::filesystem;

namespace {

constexpr const char16_t* kCreated = foldermenutest::kFileManagerCreated;
constexpr const char16_t* kUpdated = foldermenutest::kFileManagerUpdated;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::u16string Command(const std::string& program) {
  std::u16string command = u"\"";
  command += DecodeBytes(program);
  command += u"\" \"%1\"";
  return command;
}

class FolderMenuTest : public ::testing::Test {
 protected:
  std::string DataHome() const { return temp_.path() + "/data"; }
  std::string ScriptPath() const { return DataHome() + "/nautilus/scripts/Quillbrook"; }
  std::string MenuPath() const { return DataHome() + "/kio/servicemenus/quillbrook.desktop"; }

  void Run(const std::string& program, bool desktop = true) {
    FolderMenuSetup setup;
    setup.desktopSession = desktop;
    setup.programPath = DecodeBytes(program);
    setup.dataHome = DecodeBytes(DataHome());
    setup.box = &box_;
    RegisterFolderMenu(setup);
  }

  // The stored command; empty when it cannot be read as a string.
  std::u16string Stored() {
    RegistryKey key(RegistryRoot::HKEY_CLASSES_ROOT, u"Folder\\shell\\Quillbrook\\command",
                    RegistryFolderIn(DecodeBytes(DataHome())));
    SharedString text;
    if (!key.Open(KEY_READ)) return u"(unopenable)";
    key.ReadString(nullptr, text);
    return std::u16string(text.View());
  }

  void Store(uint32_t type, std::u16string_view text) {
    StoreKey key;
    ASSERT_TRUE(key.Open(RegistryFolderIn(DecodeBytes(DataHome())), RegistryRoot::HKEY_CLASSES_ROOT,
                         u"Folder\\shell\\Quillbrook\\command", true));
    std::string bytes;
    for (char16_t u : text) {
      bytes += static_cast<char>(u & 0xFF);
      bytes += static_cast<char>(u >> 8);
    }
    bytes.append(2, '\0');
    ASSERT_TRUE(key.WriteValue(u"", type, bytes.data(), static_cast<uint32_t>(bytes.size())));
  }

  fixtures::TempDir temp_;
  fixtures::RecordingBox box_;
};

TEST_F(FolderMenuTest, OutsideADesktopSessionNothingHappens) {
  Run("/opt/qb/quillbrook", false);
  EXPECT_TRUE(box_.shown.empty());
  EXPECT_FALSE(fs::exists(DataHome()));
}

TEST_F(FolderMenuTest, FirstRunCreatesSecondIsSilentMovedProgramUpdates) {
  Run("/opt/qb/quillbrook");
  ASSERT_EQ(box_.shown.size(), 1u);
  EXPECT_EQ(box_.shown[0].title, u"Quillbrook:");
  EXPECT_EQ(box_.shown[0].text, kCreated);
  EXPECT_EQ(box_.shown[0].icon, BoxIcon::Exclamation);
  EXPECT_EQ(Stored(), u"\"/opt/qb/quillbrook\" \"%1\"");
  EXPECT_EQ(ReadFile(ScriptPath()), NautilusScript("/opt/qb/quillbrook"));
  std::string entry;
  ASSERT_TRUE(ServiceMenu("/opt/qb/quillbrook", entry));
  EXPECT_EQ(ReadFile(MenuPath()), entry);
  for (const std::string& path : {ScriptPath(), MenuPath()}) {
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u) << path;
  }

  Run("/opt/qb/quillbrook");
  EXPECT_EQ(box_.shown.size(), 1u);

  Run("/home/u/bin/quillbrook");
  ASSERT_EQ(box_.shown.size(), 2u);
  EXPECT_EQ(box_.shown[1].text, kUpdated);
  EXPECT_EQ(Stored(), u"\"/home/u/bin/quillbrook\" \"%1\"");
  EXPECT_EQ(ReadFile(ScriptPath()), NautilusScript("/home/u/bin/quillbrook"));
}

TEST_F(FolderMenuTest, StoredValueDecidesTheMessage) {
  struct Row {
    const char* what;
    uint32_t type;
    std::u16string stored;
    const char16_t* text;  // null: no message
  };
  const std::string program = "/opt/qb/quillbrook";
  const Row rows[] = {
      {"same command", REG_SZ, Command(program), nullptr},
      {"letter case differs", REG_SZ, u"\"/OPT/qb/quillbrook\" \"%1\"", kUpdated},
      {"empty string", REG_SZ, u"", kCreated},
      {"expandable string counts as empty", REG_EXPAND_SZ, Command(program), kCreated},
      {"unreadably long", REG_SZ, std::u16string(300, u'x'), kCreated},
      {"trailing blank", REG_SZ, Command(program) + u" ", kUpdated},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    box_.shown.clear();
    Store(row.type, row.stored);
    Run(program);
    if (row.text) {
      ASSERT_EQ(box_.shown.size(), 1u);
      EXPECT_EQ(box_.shown[0].text, row.text);
    } else {
      EXPECT_TRUE(box_.shown.empty());
    }
    EXPECT_EQ(Stored(), Command(program));
  }
}

TEST_F(FolderMenuTest, UnwritableStoreIsSkippedSilently) {
  fs::create_directories(DataHome());
  std::ofstream(DataHome() + "/quillbrook") << "not a folder";
  Run("/opt/qb/quillbrook");
  EXPECT_TRUE(box_.shown.empty());
  EXPECT_FALSE(fs::exists(DataHome() + "/nautilus"));
  EXPECT_FALSE(fs::exists(DataHome() + "/kio"));
}

TEST_F(FolderMenuTest, NoMessageAndNoCommandWhenTheActionsCannotBeWritten) {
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

TEST_F(FolderMenuTest, NoMessageWhenTheCommandCannotBeStored) {
  // 1017 characters of path make a command of 1024, one more than a value can hold.
  const std::string program = "/" + std::string(1016, 'p');
  Run(program);
  EXPECT_TRUE(box_.shown.empty());
  EXPECT_EQ(Stored(), u"");
  const std::string fits = "/" + std::string(1015, 'p');
  Run(fits);
  EXPECT_EQ(box_.shown.size(), 1u);
}

TEST_F(FolderMenuTest, PathThatNoDesktopEntryCanHoldGetsOnlyTheScript) {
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
TEST_F(FolderMenuTest, TakesItsInputsFromTheProcess) {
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
