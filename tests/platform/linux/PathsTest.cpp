/*
 * Tests two text rules for paths: AbsoluteText makes a path absolute without resolving links, and
 * SameFolderPath compares folders exactly. The rows of the first test are resolved from inside a
 * small temporary tree with two links in it.
 */
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <string>

#include "discovery/TempTree.h"
#include "platform/Utf.h"

namespace {

TEST(Paths, AbsoluteTextKeepsLinksAndNamesTheSameItemFromAnywhere) {
  TempTree tree;
  ASSERT_TRUE(tree.Ok());
  ASSERT_TRUE(tree.Folder("F/G/H") && tree.Link("F/link", "G/H") && tree.Link("F/G/up", ".."));
  ScopedCurrentFolder here(tree.Path("F"));
  const std::string f = tree.Path("F");
  // A ".." removes the component before it unless that component is a link: G/.. gives F, but
  // G/up/.. stays whole. A missing component is removed too, so missing/../G gives F/G.
  const struct {
    std::string path;
    std::string absolute;
  } rows[] = {
      {".", f},
      {"G", f + "/G"},
      {"G/", f + "/G"},
      {"./G//H/.", f + "/G/H"},
      {"G/..", f},
      {"..", tree.Root()},
      {"../F/G", f + "/G"},
      {"link", f + "/link"},        // a link stays as it is
      {"link/..", f + "/link/.."},  // above the link's target: F/G, not F
      {"link/../..", f + "/link/../.."},
      {"G/up/..", f + "/G/up/.."},
      {"missing/../G", f + "/G"},
      {"/a/./b/../c", "/a/c"},
      {"/../..", "/"},
      {"//x//", "/x"},
      {"/", "/"},
  };
  for (const auto& row : rows) {
    std::u16string absolute;
    ASSERT_TRUE(AbsoluteText(DecodeBytes(row.path), absolute)) << row.path;
    EXPECT_EQ(EncodeBytes(absolute), row.absolute) << row.path;
  }
  std::u16string absolute;
  EXPECT_FALSE(AbsoluteText(u"", absolute));
  // The explicit length keeps the embedded null in the string; without it the text would end after
  // "a".
  EXPECT_FALSE(AbsoluteText(std::u16string(u"a\0b", 3), absolute));
}

TEST(Paths, FolderPathsAreTheSameOnlyUnitForUnit) {
  EXPECT_TRUE(SameFolderPath(u"/m/Alb", u"/m/Alb"));
  EXPECT_TRUE(SameFolderPath(u"", u""));
  EXPECT_FALSE(SameFolderPath(u"/m/Alb", u"/m/alb"));
  EXPECT_FALSE(SameFolderPath(u"/m/Alb", u"/m/Alb/"));
  EXPECT_FALSE(SameFolderPath(u"/m/\u00c9", u"/m/\u00e9"));
}

}  // namespace
