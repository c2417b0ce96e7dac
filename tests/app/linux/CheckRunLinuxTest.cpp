// The run sequence and the check loop where Linux shows more: folders whose names differ in
// letter case alone, and the temporary folder named by $TMPDIR, with the system's own words for
// a list it cannot create there.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/CheckRun.h"
#include "app/CheckRunHarness.h"
#include "app/RunSequence.h"
#include "discovery/TempTree.h"
#include "fixtures/Fixtures.h"
#include "platform/SystemConventions.h"
#include "platform/Utf.h"

namespace {

using apptest::Harness;
using apptest::ReadAll;
using apptest::TwoFolders;

// Three folders hold a file of the same name, int16.wv, so the headers alone tell the reader which
// one a line means.
TEST(CheckLoop, FolderHeadersTellFoldersApartByTheirExactName) {
  fixtures::TempDir dir;
  std::string error;
  fixtures::Expected e;
  // Two folders whose names differ only in case, and files whose sorting interleaves nothing.
  for (const char* folder : {"/Alb", "/alb", "/alb/x"}) {
    ASSERT_TRUE(fixtures::MakeDirs(dir.path() + folder, &error)) << error;
    ASSERT_TRUE(fixtures::WriteKind(*fixtures::FindKind("int16"), dir.path() + folder, &e, &error))
        << error;
  }
  Harness h(1);
  EXPECT_EQ(RunQuillbrook(h.console, {DecodeBytes(dir.path())}, h.hooks), kExitOk);
  std::vector<std::string> shown;
  for (const std::string& row : h.Rows()) {
    // A file line is known by the colon after its number and the two spaces before the name,
    // whatever the number is.
    if (row.starts_with("> ") || row.find(":  int16.wv") != std::string::npos) shown.push_back(row);
  }
  // The subfolder alb/x comes before the files that lie in alb itself, so alb's own header is the
  // last one. The numbers run on from folder to folder.
  EXPECT_EQ(shown, (std::vector<std::string>{"> " + dir.path() + "/Alb:", "1/3:  int16.wv  OK",
                                             "> " + dir.path() + "/alb/x:", "2/3:  int16.wv  OK",
                                             "> " + dir.path() + "/alb:", "3/3:  int16.wv  OK"}));
}

TEST(RunSequence, EveryPathGivenIsCheckedInOneRunWithOneListInTheTemporaryFolder) {
  TwoFolders lib;
  ASSERT_NO_FATAL_FAILURE(lib.Write());
  fixtures::TempDir tmp;
  const ScopedEnv tmpdir("TMPDIR", tmp.path().c_str());
  Harness h(2);
  // wrong-md5.wv is given before int16.wv and stays first, though by name it would sort second.
  // The two named files and the one found in the folder make the total of 3. Bad files do not fail
  // the run: two are found and the result is still kExitOk.
  const int result = RunQuillbrook(
      h.console,
      {DecodeBytes(lib.a + "/wrong-md5.wv"), DecodeBytes(lib.a + "/int16.wv"), DecodeBytes(lib.b)},
      h.hooks);
  EXPECT_EQ(result, kExitOk);
  std::vector<std::string> shown;
  for (const std::string& row : h.Rows()) {
    if (row.starts_with("Checking") || row.starts_with("Locating") || row.starts_with("..") ||
        row.starts_with("> ") || row.find("/3:  ") != std::string::npos || row.starts_with("*")) {
      shown.push_back(row);
    }
  }
  EXPECT_EQ(shown,
            (std::vector<std::string>{
                "Checking 2 files:", "Locating all .wv files below '" + lib.b + "':", ".. 1 found.",
                "> " + lib.a + ":", "1/3:  wrong-md5.wv", "2/3:  int16.wv  OK", "> " + lib.b + ":",
                "3/3:  truncated.wv", "* 2 files are bad."}))
      << testing::PrintToString(h.Rows());
  // No folder is the run's own: the list goes where a single file's goes.
  ASSERT_EQ(h.opened.size(), 1u);
  EXPECT_EQ(EncodeBytes(h.opened[0]), tmp.path() + "/TEMP_BadFiles.txt");
  const std::string list = ReadAll(tmp.path() + "/TEMP_BadFiles.txt");
  // The line end is part of the text looked for, so each path must end its line in the list.
  for (const std::string& path : {lib.a + "/wrong-md5.wv\n", lib.b + "/truncated.wv\n"}) {
    EXPECT_THAT(list, testing::HasSubstr(path));
  }
  // A stream on a file that does not exist is not good, so no list may lie beside the files in the
  // first folder.
  EXPECT_FALSE(std::ifstream(lib.a + "/BadFiles.txt").good());
  EXPECT_EQ(h.console.Failures(), u"");
}

TEST(RunSequence, AListThatCannotBeCreatedGivesTheSystemsReason) {
  TwoFolders lib;
  ASSERT_NO_FATAL_FAILURE(lib.Write());
  // Nothing creates this folder, so opening a list inside it fails whatever rights the user has.
  const std::string missing = lib.dir.path() + "/no-such-folder";
  const ScopedEnv tmpdir("TMPDIR", missing.c_str());
  Harness h(1);
  // Unlike a bad file, a list that cannot be created does change the run's result.
  EXPECT_EQ(RunQuillbrook(h.console, {DecodeBytes(lib.b + "/truncated.wv")}, h.hooks),
            FailedRunStatus());
  EXPECT_EQ(
      EncodeBytes(h.console.Failures()),
      "Couldn't open '" + missing + "/TEMP_BadFiles.txt' (no such file or directory) - aborting\n");
}

}  // namespace
