// The Linux file listing and streams on paths longer than the system takes in one call, and the
// reasons a folder gives when it cannot be searched (a read failing part-way is shown end to end,
// with a fault injected into the real binary).
#include "platform/FileListing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "discovery/TempTree.h"
#include "platform/FileStream.h"
#include "platform/Utf.h"

namespace {

// Next returns false both at the end and after a failure, so a caller has to look at Problem
// afterwards to tell a complete list from a broken one.
std::vector<std::string> Names(SystemListing& listing) {
  std::vector<std::string> names;
  ListingRecord record;
  while (listing.Next(record)) names.push_back(EncodeBytes(record.name));
  return names;
}

TEST(FileListing, PathsLongerThanTheLimitWorkWhetherAbsoluteOrRelative) {
  TempTree tree;
  ASSERT_TRUE(tree.Ok());
  const std::string deep = LongFolders(45);
  ASSERT_TRUE(tree.DeepFile(deep + "x.wv", "audio") && tree.DeepFile(deep + "sub/y.wv"));
  // Linux takes at most 4096 bytes of path in one call, so splitting the path once would not be
  // enough here.
  ASSERT_GT(deep.size(), 2u * 4096);
  ScopedCurrentFolder here(tree.Root());
  // The three forms name the same folder: absolute, relative to the current folder, and relative
  // with a detour through "sub/..". Each must list the same two items.
  for (const std::string& folder : {tree.Path(deep), deep, "./" + deep + "sub/.."}) {
    SCOPED_TRACE(folder.substr(0, 20));
    const std::u16string f = DecodeBytes(folder);
    SystemListing listing(f);
    ASSERT_TRUE(listing.Ok()) << EncodeBytes(listing.Problem());
    std::vector<std::string> names = Names(listing);
    // The system returns items in no particular order, so they are sorted before the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"sub", "x.wv"}));
    EXPECT_EQ(listing.Problem(), u"");

    const std::u16string file = f + u"/x.wv";
    EXPECT_EQ(ItemKindOf(f), ItemKind::Folder);
    EXPECT_EQ(ItemKindOf(file), ItemKind::File);
    EXPECT_TRUE(ItemExists(file));
    FolderId id;
    EXPECT_TRUE(IdentityOf(f, id));
    // The identity found through the path must equal that of the open listing, so that one folder
    // reached in different ways is recognised as the same.
    EXPECT_EQ(id, listing.Id());
    std::FILE* in = OpenRegularFile(file, FileAccess::Read);
    ASSERT_NE(in, nullptr);
    // The buffer is larger than the five bytes expected and starts zeroed, so the text stays
    // terminated for the comparison below.
    char content[8] = {};
    EXPECT_EQ(std::fread(content, 1, sizeof content, in), 5u);
    std::fclose(in);
    EXPECT_EQ(std::string(content), "audio");

    const std::u16string made = f + u"/made.txt";
    std::FILE* out = OpenRegularFile(made, FileAccess::CreateNew);
    ASSERT_NE(out, nullptr);
    std::fclose(out);
    EXPECT_EQ(OpenRegularFile(made, FileAccess::CreateNew), nullptr) << "the name is taken";
    EXPECT_FALSE(IsSymbolicLink(made));
    // The file has to go before the next round, which lists the same folder, expects just "sub"
    // and "x.wv" there, and creates this name anew.
    EXPECT_TRUE(RemoveFile(made));
    EXPECT_FALSE(ItemExists(made));
  }
  // A name longer than any file system takes is refused, not cut.
  EXPECT_EQ(ItemKindOf(tree.Text(deep + std::string(5000, 'n'))), ItemKind::Missing);
  SystemListing tooLong(tree.Text(std::string(5000, 'n')));
  EXPECT_FALSE(tooLong.Ok());
  EXPECT_EQ(tooLong.Problem(), u"file name too long");
}

TEST(FileListing, AFolderThatCannotBeOpenedSaysWhy) {
  TempTree tree;
  ASSERT_TRUE(tree.Ok() && tree.File("file"));
  // The third row differs from the first because its parent exists but is a regular file, which
  // the system reports as "not a directory" and not as a missing item.
  const struct {
    std::u16string path;
    const char16_t* problem;
  } rows[] = {
      {tree.Text("missing"), u"no such file or directory"},
      {tree.Text("file"), u"not a directory"},
      {tree.Text("file/below"), u"not a directory"},
  };
  for (const auto& row : rows) {
    SystemListing listing(row.path);
    EXPECT_FALSE(listing.Ok());
    EXPECT_EQ(listing.Problem(), row.problem) << EncodeBytes(row.path);
    ListingRecord record;
    // Next must be harmless on a listing that never opened: it returns false, as at the end of a
    // folder.
    EXPECT_FALSE(listing.Next(record));
  }
}

}  // namespace
