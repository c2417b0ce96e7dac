// The folder-menu entry on Windows: the command Explorer runs, in the user's half of the classes
// root, and the box that tells the user when it changed.
#include <gtest/gtest.h>

#include <string>

#include "app/FolderMenu.h"
#include "app/FolderMenuFixture.h"
#include "fixtures/RecordingBox.h"
#include "windows/RegistryRaw.h"

namespace {

using foldermenutest::kCommandKey;
using foldermenutest::kCreated;
using foldermenutest::kUpdated;

class FolderMenuWindowsTest : public testing::Test {
 protected:
  void Run(const std::u16string& program) {
    FolderMenuSetup setup;
    setup.desktopSession = true;
    setup.programPath = program;
    setup.dataHome = u"C:\\Users\\someone\\AppData\\Roaming";
    setup.box = &box_;
    RegisterFolderMenu(setup);
  }
  std::string Stored(uint32_t* type = nullptr) const {
    uint32_t valueType = 0;
    std::string data;
    if (!wintest::ReadUserValue(kCommandKey, u"", valueType, data)) return "(none)";
    if (type) *type = valueType;
    return data;
  }

  foldermenutest::SavedUserEntry saved_;  // the entry of the user running the tests
  fixtures::RecordingBox box_;
};

TEST_F(FolderMenuWindowsTest, FirstRunCreatesTheCommandAndSaysSo) {
  Run(u"C:\\Program Files\\Quillbrook\\quillbrook.exe");
  uint32_t type = 0;
  EXPECT_EQ(Stored(&type),
            wintest::StringData(u"\"C:\\Program Files\\Quillbrook\\quillbrook.exe\" \"%1\""));
  EXPECT_EQ(type, 1u);  // REG_SZ
  ASSERT_EQ(box_.shown.size(), 1u);
  EXPECT_EQ(box_.shown[0].title, u"Quillbrook:");
  EXPECT_EQ(box_.shown[0].text, kCreated);
  EXPECT_EQ(box_.shown[0].icon, BoxIcon::Exclamation);
}

TEST_F(FolderMenuWindowsTest, OnlyAChangeIsWrittenAndTold) {
  Run(u"C:\\Tools\\quillbrook.exe");
  Run(u"C:\\Tools\\quillbrook.exe");  // the same place: nothing to tell
  ASSERT_EQ(box_.shown.size(), 1u);
  Run(u"D:\\Moved\\quillbrook.exe");
  ASSERT_EQ(box_.shown.size(), 2u);
  EXPECT_EQ(box_.shown[1].text, kUpdated);
  EXPECT_EQ(Stored(), wintest::StringData(u"\"D:\\Moved\\quillbrook.exe\" \"%1\""));
  Run(u"d:\\Moved\\quillbrook.exe");  // a difference in letter case is a difference
  ASSERT_EQ(box_.shown.size(), 3u);
  EXPECT_EQ(box_.shown[2].text, kUpdated);
}

TEST_F(FolderMenuWindowsTest, AValueOfAnotherTypeIsRewrittenAsCreated) {
  ASSERT_TRUE(
      wintest::WriteUserValue(kCommandKey, u"", 2 /* REG_EXPAND_SZ */,
                              wintest::StringData(u"\"C:\\Tools\\quillbrook.exe\" \"%1\"")));
  Run(u"C:\\Tools\\quillbrook.exe");
  uint32_t type = 0;
  Stored(&type);
  EXPECT_EQ(type, 1u);
  ASSERT_EQ(box_.shown.size(), 1u);
  EXPECT_EQ(box_.shown[0].text, kCreated);
}

}  // namespace
