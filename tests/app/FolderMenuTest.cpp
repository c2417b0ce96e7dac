// The folder-menu entry's rules, on the store of this system: made once, told when made or
// changed, left alone when it holds the command already or cannot hold it.
#include "app/FolderMenu.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app/FolderMenuFixture.h"
#include "platform/MessageBox.h"
#include "platform/RegistryStore.h"

namespace {

using foldermenutest::Command;
using foldermenutest::kCreated;
using foldermenutest::kUpdated;

// Adds nothing to the shared fixture but a suite name. GoogleTest builds a new object for each
// test, so each one starts without an entry.
class FolderMenuTest : public foldermenutest::FolderMenuFixture {};

TEST_F(FolderMenuTest, OutsideADesktopSessionNothingHappens) {
  Run("/opt/qb/quillbrook", false);
  EXPECT_TRUE(box_.shown.empty());
  // Stored() answers "(unopenable)" if the key can't be opened, so an empty result means there was
  // no command to read.
  EXPECT_EQ(Stored(), u"");
}

TEST_F(FolderMenuTest, FirstRunCreatesSecondIsSilentMovedProgramUpdates) {
  Run("/opt/qb/quillbrook");
  ASSERT_EQ(box_.shown.size(), 1u);
  EXPECT_EQ(box_.shown[0].title, u"Quillbrook:");
  EXPECT_EQ(box_.shown[0].text, kCreated);
  EXPECT_EQ(box_.shown[0].icon, BoxIcon::Exclamation);
  EXPECT_EQ(Stored(), u"\"/opt/qb/quillbrook\" \"%1\"");

  // box_.shown keeps growing over the three runs, so a count still at 1 proves that the repeated
  // run said nothing.
  Run("/opt/qb/quillbrook");
  EXPECT_EQ(box_.shown.size(), 1u);

  Run("/home/u/bin/quillbrook");
  ASSERT_EQ(box_.shown.size(), 2u);
  EXPECT_EQ(box_.shown[1].text, kUpdated);
  EXPECT_EQ(Stored(), u"\"/home/u/bin/quillbrook\" \"%1\"");
}

TEST_F(FolderMenuTest, StoredValueDecidesTheMessage) {
  struct Row {
    const char* what;
    uint32_t type;
    std::u16string stored;
    const char16_t* text;  // null: no message
  };
  const std::string program = "/opt/qb/quillbrook";
  // The stored text is compared exactly, so a changed letter case or a trailing blank is an
  // update. A value that can't be read as a plain string counts as absent and gives the "created"
  // text.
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
    // Whatever was there before, and whether or not a box was shown, the entry ends up holding the
    // exact command.
    EXPECT_EQ(Stored(), Command(program));
  }
}

TEST_F(FolderMenuTest, NoMessageWhenTheCommandCannotBeStored) {
  // 1017 characters of path make a command of 1024, one more than a value can hold.
  const std::string program = "/" + std::string(1016, 'p');
  Run(program);
  EXPECT_TRUE(box_.shown.empty());
  EXPECT_EQ(Stored(), u"");
  // One character less gives 1,016 of path and 7 of quotes, blank and "%1", so 1,023 in all, which
  // still fits. The box count of 1 comes from this run alone.
  const std::string fits = "/" + std::string(1015, 'p');
  Run(fits);
  EXPECT_EQ(box_.shown.size(), 1u);
}

}  // namespace
