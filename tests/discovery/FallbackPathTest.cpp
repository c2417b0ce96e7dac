// The fallback list's name on a made-up tree, the same on every system; the system's temporary
// folder is tested on it in discovery/<system>/.
#include "discovery/FallbackPath.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "discovery/FakeTree.h"
#include "platform/Utf.h"

namespace {

TEST(FallbackPath, TakesTheFirstNameNothingHas) {
  const struct {
    std::vector<std::u16string> files;
    std::vector<std::u16string> folders;
    std::vector<std::u16string> links;  // dangling
    std::u16string expected;
  } rows[] = {
      {{}, {}, {}, u"TEMP_BadFiles.txt"},
      {{u"TEMP_BadFiles.txt", u"TEMP_BadFiles-0.txt"}, {}, {}, u"TEMP_BadFiles-1.txt"},
      {{u"TEMP_BadFiles-0.txt"}, {}, {}, u"TEMP_BadFiles.txt"},  // the plain name first
      {{u"TEMP_BadFiles.txt", u"TEMP_BadFiles-1.txt"}, {}, {}, u"TEMP_BadFiles-0.txt"},
      {{u"TEMP_BadFiles.txt", u"TEMP_BadFiles-0.txt", u"TEMP_BadFiles-1.txt",
        u"TEMP_BadFiles-2.txt", u"TEMP_BadFiles-3.txt", u"TEMP_BadFiles-4.txt",
        u"TEMP_BadFiles-5.txt", u"TEMP_BadFiles-6.txt", u"TEMP_BadFiles-7.txt",
        u"TEMP_BadFiles-8.txt", u"TEMP_BadFiles-9.txt"},
       {},
       {},
       u"TEMP_BadFiles-10.txt"},
      {{}, {u"TEMP_BadFiles.txt"}, {}, u"TEMP_BadFiles-0.txt"},  // a folder takes its name too
      {{}, {}, {u"TEMP_BadFiles.txt"}, u"TEMP_BadFiles-0.txt"},
  };
  for (const auto& row : rows) {
    FakeTree tree;
    tree.Folder(u"tmp");
    tree.SetTemporaryFolder(FakeTree::Path(u"tmp"));
    for (const std::u16string& file : row.files) tree.File(u"tmp/" + file);
    for (const std::u16string& folder : row.folders) tree.Folder(u"tmp/" + folder);
    for (const std::u16string& link : row.links) tree.Link(u"tmp/" + link, u"elsewhere");
    EXPECT_EQ(FallbackBadListPath(tree), FakeTree::Path(u"tmp/" + row.expected))
        << EncodeBytes(row.expected);
  }
}

TEST(FallbackPath, TheTemporaryFolderIsMadeAbsoluteAsText) {
  FakeTree tree;
  tree.Folder(u"R/odd \xdcff dir");
  tree.Link(u"R/link", u"odd \xdcff dir");
  tree.SetCurrentFolder(u"R");
  const std::u16string sep(1, PathSeparator());
  const struct {
    std::u16string temporary;
    std::u16string expected;
  } rows[] = {
      {FakeTree::Path(u"R") + sep, FakeTree::Path(u"R/TEMP_BadFiles.txt")},
      // A relative folder is taken from the current one, so that the path names the list from
      // anywhere.
      {u"." + sep + u"odd \xdcff dir" + sep + u".." + sep + u"odd \xdcff dir",
       FakeTree::Path(u"R/odd \xdcff dir/TEMP_BadFiles.txt")},
      // A link is kept: the list is named where the user's setting says.
      {u"link", FakeTree::Path(u"R/link/TEMP_BadFiles.txt")},
      {FakeTree::Root(), FakeTree::Path(u"TEMP_BadFiles.txt")},
  };
  for (const auto& row : rows) {
    tree.SetTemporaryFolder(row.temporary);
    EXPECT_EQ(FallbackBadListPath(tree), row.expected) << EncodeBytes(row.temporary);
  }
}

}  // namespace
