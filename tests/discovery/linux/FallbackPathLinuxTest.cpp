// The fallback list on real trees, where Linux itself is the point: $TMPDIR, /tmp and names
// that differ in case only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "discovery/FallbackPath.h"
#include "discovery/TempTree.h"
#include "platform/Utf.h"

namespace {

// Candidates are tried in a fixed order: the plain name, then -0, -1 and so on, taking the first
// gap rather than the number after the highest. With the plain name and -1 taken, the result is
// -0.
TEST(FallbackPathOnLinux, TakesTheFirstNameNoFileHas) {
  const struct {
    std::vector<std::string> files;
    std::vector<std::string> folders;
    // A check that follows links would see nothing at a dangling one and call the name free; the
    // expected -0 shows that the link itself takes it.
    std::vector<std::string> links;  // dangling
    std::string expected;
  } rows[] = {
      {{}, {}, {}, "TEMP_BadFiles.txt"},
      {{"TEMP_BadFiles.txt", "TEMP_BadFiles-0.txt"}, {}, {}, "TEMP_BadFiles-1.txt"},
      {{"TEMP_BadFiles-0.txt"}, {}, {}, "TEMP_BadFiles.txt"},  // the plain name first
      {{"TEMP_BadFiles.txt", "TEMP_BadFiles-1.txt"}, {}, {}, "TEMP_BadFiles-0.txt"},
      {{"TEMP_BadFiles.txt", "TEMP_BadFiles-0.txt", "TEMP_BadFiles-1.txt", "TEMP_BadFiles-2.txt",
        "TEMP_BadFiles-3.txt", "TEMP_BadFiles-4.txt", "TEMP_BadFiles-5.txt", "TEMP_BadFiles-6.txt",
        "TEMP_BadFiles-7.txt", "TEMP_BadFiles-8.txt", "TEMP_BadFiles-9.txt"},
       {},
       {},
       "TEMP_BadFiles-10.txt"},
      {{"temp_badfiles.txt"}, {}, {}, "TEMP_BadFiles.txt"},    // names are case-sensitive here
      {{}, {"TEMP_BadFiles.txt"}, {}, "TEMP_BadFiles-0.txt"},  // a folder takes its name too
      {{}, {}, {"TEMP_BadFiles.txt"}, "TEMP_BadFiles-0.txt"},
  };
  for (const auto& row : rows) {
    // A new tree for each row, so names from earlier rows are not in the way.
    TempTree tree;
    ASSERT_TRUE(tree.Ok());
    for (const std::string& file : row.files) ASSERT_TRUE(tree.File(file, "earlier list"));
    for (const std::string& folder : row.folders) ASSERT_TRUE(tree.Folder(folder));
    for (const std::string& link : row.links) ASSERT_TRUE(tree.Link(link, tree.Path("elsewhere")));
    // Declared after the tree, so TMPDIR is restored before the folder it names is removed.
    ScopedEnv tmp("TMPDIR", tree.Root().c_str());
    EXPECT_EQ(FallbackBadListPath(), tree.Text(row.expected)) << row.expected;
  }
}

TEST(FallbackPathOnLinux, TemporaryFolderComesFromTmpdirOrIsTmp) {
  TempTree tree;
  // The byte 0xFF is never valid in UTF-8, so the name must survive the way to program text and
  // back.
  ASSERT_TRUE(tree.Ok() && tree.Folder("odd \xff dir"));
  {
    // The trailing slash must not lead to a double one in the result.
    ScopedEnv tmp("TMPDIR", (tree.Root() + "/").c_str());
    EXPECT_EQ(FallbackBadListPath(), tree.Text("TEMP_BadFiles.txt"));
  }
  {
    ScopedEnv tmp("TMPDIR", tree.Path("odd \xff dir").c_str());
    EXPECT_EQ(EncodeBytes(FallbackBadListPath()), tree.Path("odd \xff dir/TEMP_BadFiles.txt"));
  }
  // Null unsets the variable and "" sets it empty; both mean /tmp. The cast gives both list items
  // one type, which the loop needs.
  for (const char* value : {static_cast<const char*>(nullptr), ""}) {
    ScopedEnv tmp("TMPDIR", value);
    const std::u16string path = FallbackBadListPath();
    // Only the beginning and the ending are checked, because /tmp is shared and may already hold
    // some of the names.
    EXPECT_EQ(path.rfind(u"/tmp/TEMP_BadFiles", 0), 0u) << EncodeBytes(path);
    EXPECT_TRUE(path.ends_with(u".txt")) << EncodeBytes(path);
  }
  {
    // A relative folder is taken from the current one, so that the path names the list from
    // anywhere.
    ScopedCurrentFolder here(tree.Root());
    // The dots must be gone from the result as well, not just put behind the current folder.
    ScopedEnv tmp("TMPDIR", "./odd \xff dir/../odd \xff dir");
    EXPECT_EQ(EncodeBytes(FallbackBadListPath()), tree.Path("odd \xff dir/TEMP_BadFiles.txt"));
  }
  {
    ScopedEnv tmp("TMPDIR", "/");
    const std::u16string path = FallbackBadListPath();
    // The root already ends in a slash, so a second one would show here as "//TEMP".
    EXPECT_EQ(path.rfind(u"/TEMP_BadFiles", 0), 0u) << EncodeBytes(path);
  }
}

}  // namespace
