// The search's logic on a made-up tree, the same on every system; what the system's own file
// system adds is tested on real trees in discovery/<system>/.
#include "discovery/FileFinder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "discovery/FakeTree.h"
#include "discovery/FinderText.h"
#include "platform/Utf.h"

namespace {

std::vector<std::u16string> Texts(const std::vector<std::u16string>& relative) {
  std::vector<std::u16string> out;
  for (const std::u16string& r : relative) out.push_back(FakeTree::Path(r));
  return out;
}

std::string Entry(std::u16string_view relative, std::string_view problem = "") {
  return "entry " + EncodeBytes(FakeTree::Path(relative)) + " (" + std::string(problem) + ")\n";
}

std::string Folder(std::u16string_view relative, std::string_view reason) {
  return "folder " + EncodeBytes(FakeTree::Path(relative)) + " (" + std::string(reason) + ")\n";
}

const FakeDrives& RootOnly() {
  static const FakeDrives drives({FakeTree::Root()});
  return drives;
}

TEST(FileFinder, SubFoldersComeFirstInNameOrderThenOwnFilesSortedByName) {
  FakeTree tree;
  // Made out of order: the tree lists in the order made, which is no name order.
  for (const char16_t* file :
       {u"F/b.wv", u"F/A.WV", u"F/sub2/y.wv", u"F/Sub1/x.wv", u"F/Sub1/c.wv", u"F/Sub1/Deep/z.wv",
        u"F/alb/l.wv", u"F/_u.wv", u"F/Alb/k.wv", u"F/_sub/w.wv"}) {
    tree.File(file);
  }
  FileFinder finder(RootOnly(), tree);
  EXPECT_TRUE(finder.Search(SortByName, false, FakeTree::Path(u"F"), u"*.wv"));

  // Names fold A-Z, so "_" (0x5F) sorts before letters; "Alb" and "alb" are two folders, put
  // in the order of their exact units.
  EXPECT_EQ(Paths(finder), Texts({u"F/_sub/w.wv", u"F/Alb/k.wv", u"F/alb/l.wv", u"F/Sub1/Deep/z.wv",
                                  u"F/Sub1/c.wv", u"F/Sub1/x.wv", u"F/sub2/y.wv", u"F/_u.wv",
                                  u"F/A.WV", u"F/b.wv"}));
  EXPECT_EQ(finder.PathAt(finder.Count()), nullptr);
  EXPECT_TRUE(finder.FolderProblems().empty());
}

TEST(FileFinder, ListsOnlyItemsWhoseWholeNameMatches) {
  FakeTree tree;
  for (const char16_t* file : {u"F/LOUD.WV", u"F/quiet.wv", u"F/x.wvc", u"F/wv", u"F/.wv",
                               u"F/x.wv.bak", u"F/album.wv/inner.wv"}) {
    tree.File(file);
  }
  tree.Link(u"F/link.wv", u"quiet.wv");
  tree.Link(u"F/dead.wvc", u"nowhere");

  FileFinder finder(RootOnly(), tree);
  finder.Search(SortByName, false, FakeTree::Path(u"F"), u"*.wv");
  // The folder album.wv is searched, never listed; a link to a file is a file.
  EXPECT_EQ(Paths(finder),
            Texts({u"F/album.wv/inner.wv", u"F/.wv", u"F/link.wv", u"F/LOUD.WV", u"F/quiet.wv"}));
  // A dangling link whose name does not match is no folder that could not be searched.
  EXPECT_TRUE(finder.FolderProblems().empty());
}

TEST(FileFinder, EveryMatchingItemIsListedWithTheReasonTheFileSystemGave) {
  FakeTree tree;
  tree.File(u"F/file.wv", 5);
  tree.Link(u"F/link.wv", u"file.wv");
  tree.Link(u"F/dead.wv", u"nowhere.wv");
  tree.Link(u"F/loop.wv", u"loop.wv");
  tree.Link(u"F/folder-link.wv", u"sub");
  tree.File(u"F/sub/in.wv");
  tree.Other(u"F/pipe.wv", u"named pipe, not a file");
  tree.File(u"F/gone.wv");
  tree.Vanishes(u"F/gone.wv");

  FileFinder finder(RootOnly(), tree);
  finder.Search(SortByName, false, FakeTree::Path(u"F"), u"*.wv");
  EXPECT_EQ(Describe(finder),
            // Through folder-link.wv, a folder: searched, not listed; sub is the same folder.
            Entry(u"F/folder-link.wv/in.wv") + Entry(u"F/dead.wv", "dangling link") +
                Entry(u"F/file.wv") + Entry(u"F/gone.wv", "no such file or directory") +
                Entry(u"F/link.wv") + Entry(u"F/loop.wv", "too many levels of symbolic links") +
                Entry(u"F/pipe.wv", "named pipe, not a file"));
}

TEST(FileFinder, WhatCannotBeLookedUpIsReportedAsAFolderProblemWhateverItsName) {
  FakeTree tree;
  tree.File(u"F/a.wv");
  tree.Link(u"F/loop", u"loop");     // no match, may be a folder: never dropped
  tree.Link(u"F/dead", u"nowhere");  // nothing there: nothing lost
  FileFinder finder(RootOnly(), tree);
  finder.Search(SortByName, false, FakeTree::Path(u"F"), u"*.wv");
  EXPECT_EQ(Describe(finder),
            Entry(u"F/a.wv") + Folder(u"F/loop", "too many levels of symbolic links"));
  ASSERT_EQ(finder.FolderProblems().size(), 1u);
  EXPECT_EQ(EncodeBytes(finder.FolderProblems()[0].absolute),
            EncodeBytes(FakeTree::Path(u"F/loop")));
}

TEST(FileFinder, FollowsFolderLinksButEntersNoFolderTwice) {
  FakeTree tree;
  tree.File(u"F/a/x.wv");
  tree.File(u"F/y.wv");
  tree.File(u"G/g.wv");
  tree.Link(u"F/a/loop", u"..");  // back to F
  tree.Link(u"F/self", u".");     // F again
  tree.Link(u"F/b", u"a");        // a, under another name
  tree.Link(u"F/ext1", u"../G");  // outside the tree, twice
  tree.Link(u"F/ext2", FakeTree::Path(u"G"));

  FileFinder finder(RootOnly(), tree);
  finder.Search(SortByName, false, FakeTree::Path(u"F"), u"*.wv");
  // a is entered first (in name order), so b, its other name, is not; G through ext1 only.
  EXPECT_EQ(Describe(finder), Entry(u"F/a/x.wv") + Entry(u"F/ext1/g.wv") + Entry(u"F/y.wv"));
  // F, a, loop, b, ext1, ext2, self: each folder opened once, and its other names once more.
  EXPECT_EQ(tree.Opened(), 7u);
}

TEST(FileFinder, FoldersThatCannotBeOpenedOrEnteredOrListedToTheEndAreKeptAndTheSearchGoesOn) {
  FakeTree tree;
  tree.File(u"F/ok.wv");
  tree.File(u"F/open/o.wv");
  tree.File(u"F/locked/h.wv");
  tree.Unreadable(u"F/locked", u"permission denied");
  tree.File(u"F/peek/p.wv");
  tree.File(u"F/peek/sub/q.wv");
  tree.Link(u"F/peek/link.wv", u"p.wv");
  tree.Unenterable(u"F/peek", u"permission denied");
  for (const char16_t* file : {u"F/torn/1.wv", u"F/torn/2.wv", u"F/torn/3.wv"}) tree.File(file);
  tree.FailsAfter(u"F/torn", 2, u"input/output error");

  FileFinder finder(RootOnly(), tree);
  finder.Search(SortByName, false, FakeTree::Path(u"F"), u"*.wv");
  // "peek" can be listed but not entered: its files are listed with why, its sub-folder cannot
  // be entered either. "torn" keeps the files read before its listing failed.
  EXPECT_EQ(Describe(finder),
            Entry(u"F/open/o.wv") + Entry(u"F/peek/link.wv", "permission denied") +
                Entry(u"F/peek/p.wv", "permission denied") + Entry(u"F/torn/1.wv") +
                Entry(u"F/torn/2.wv") + Entry(u"F/ok.wv") +
                Folder(u"F/locked", "permission denied") + Folder(u"F/peek", "permission denied") +
                Folder(u"F/peek/sub", "permission denied") +
                Folder(u"F/torn", "input/output error"));
}

TEST(FileFinder, AFolderThatCannotBeListedAtAllIsTheOnlyThingFound) {
  FakeTree tree;
  tree.File(u"file.wv");
  const struct {
    std::u16string folder;
    std::string reason;
  } rows[] = {
      {FakeTree::Path(u"no/such/folder"), "no such file or directory"},
      {FakeTree::Path(u"file.wv"), "not a directory"},
  };
  for (const auto& row : rows) {
    FileFinder finder(RootOnly(), tree);
    finder.Search(SortByName, false, row.folder, u"*.wv");
    EXPECT_EQ(finder.Count(), 0u);
    ASSERT_EQ(finder.FolderProblems().size(), 1u);
    EXPECT_EQ(finder.FolderProblems()[0].path, row.folder);
    EXPECT_EQ(EncodeBytes(finder.FolderProblems()[0].reason), row.reason);
  }
}

TEST(FileFinder, KernelFileSystemsAreNeverEnteredWhateverLeadsThere) {
  FakeTree tree;
  tree.Folder(u"proc");
  tree.Device(u"proc", 9);
  tree.File(u"proc/status.wv");
  tree.File(u"proc/sub/deep.wv");
  tree.File(u"F/a.wv");
  tree.Link(u"F/proc", u"../proc");
  tree.Link(u"F/status.wv", u"../proc/status.wv");
  const FakeDrives drives({FakeTree::Root(), FakeTree::Path(u"proc")}, {9});

  FileFinder finder(drives, tree);
  finder.Search(SortByName, false, FakeTree::Path(u"F"), u"*.wv");
  EXPECT_EQ(Describe(finder), Entry(u"F/a.wv") + Entry(u"F/status.wv", "kernel file, not audio"));

  FileFinder inside(drives, tree);
  inside.Search(SortByName, false, FakeTree::Path(u"proc"), u"*.wv");
  EXPECT_EQ(Describe(inside), "");
}

TEST(FileFinder, SystemFoldersDirectlyBelowADriveAreNotEntered) {
  FakeTree tree;
  for (const char16_t* file :
       {u"My Vol/RECYCLER/r1.wv", u"My Vol/$Recycle.Bin/r2.wv", u"My Vol/.Trash-1000/r3.wv",
        u"My Vol/.trash/r4.wv", u"My Vol/lost+found/r5.wv",
        u"My Vol/System Volume Information/r6.wv", u"My Vol/.Trash-x/keep1.wv",
        u"My Vol/music/RECYCLER/keep2.wv", u"My Vol/keep3.wv", u"T/RECYCLER/keep4.wv"}) {
    tree.File(file);
  }
  // Links into a recycle bin are judged by where they lead.
  tree.Link(u"My Vol/music/bin", u"../RECYCLER");
  tree.Link(u"T/outside", u"../My Vol/$Recycle.Bin");
  const FakeDrives drives({FakeTree::Root(), FakeTree::Path(u"My Vol")});

  FileFinder finder(drives, tree);
  finder.Search(SortByName, false, FakeTree::Root(), u"*.wv");
  // RECYCLER in T is no system folder: T is not a drive.
  EXPECT_EQ(Paths(finder), Texts({u"My Vol/.Trash-x/keep1.wv", u"My Vol/music/RECYCLER/keep2.wv",
                                  u"My Vol/keep3.wv", u"T/RECYCLER/keep4.wv"}));
  EXPECT_TRUE(finder.FolderProblems().empty());
}

// The path text of a relative folder: names joined with the system's separator.
std::u16string Relative(std::initializer_list<std::u16string_view> names) {
  std::u16string path;
  for (const std::u16string_view name : names)
    path = path.empty() ? std::u16string(name) : JoinPath(path, name);
  return path;
}

TEST(FileFinder, FolderTextIsUsedAsGivenAndAbsoluteFormsNameTheSameFiles) {
  FakeTree tree;
  tree.File(u"R/F/x.wv");
  tree.File(u"R/F/S/y.wv");
  tree.Link(u"R/L", u"F/S");
  tree.SetCurrentFolder(u"R");
  const std::u16string sep(1, PathSeparator());
  const struct {
    std::u16string folder;
    std::vector<std::u16string> expected;
    std::vector<std::u16string> absolute;
    size_t folderProblems;
  } rows[] = {
      {u"F",
       {Relative({u"F", u"S", u"y.wv"}), Relative({u"F", u"x.wv"})},
       Texts({u"R/F/S/y.wv", u"R/F/x.wv"}),
       0},
      {u"F" + sep,  // one separator
       {Relative({u"F", u"S", u"y.wv"}), Relative({u"F", u"x.wv"})},
       Texts({u"R/F/S/y.wv", u"R/F/x.wv"}),
       0},
      {Relative({u".", u"F"}),
       {Relative({u".", u"F", u"S", u"y.wv"}), Relative({u".", u"F", u"x.wv"})},
       Texts({u"R/F/S/y.wv", u"R/F/x.wv"}),
       0},
      {Relative({u"F", u"S", u".."}),
       {Relative({u"F", u"S", u"..", u"S", u"y.wv"}), Relative({u"F", u"S", u"..", u"x.wv"})},
       Texts({u"R/F/S/y.wv", u"R/F/x.wv"}),
       0},
      // L leads to F/S, so L/.. is F: its ".." must stay for the path to name the same file.
      {Relative({u"L", u".."}),
       {Relative({u"L", u"..", u"S", u"y.wv"}), Relative({u"L", u"..", u"x.wv"})},
       Texts({u"R/L/../S/y.wv", u"R/L/../x.wv"}),
       0},
      {FakeTree::Path(u"R/F"), Texts({u"R/F/S/y.wv", u"R/F/x.wv"}),
       Texts({u"R/F/S/y.wv", u"R/F/x.wv"}), 0},
      {u"missing", {}, {}, 1},
      {Relative({u"F", u"x.wv"}), {}, {}, 1},  // a file is no folder to search
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(EncodeBytes(row.folder));
    FileFinder finder(RootOnly(), tree);
    EXPECT_TRUE(finder.Search(SortByName, false, row.folder, u"*.wv"));
    EXPECT_EQ(Paths(finder), row.expected);
    std::vector<std::u16string> absolute;
    for (uint32_t i = 0; i < finder.Count(); ++i) {
      absolute.push_back(finder.EntryAt(i)->absolute);
      EXPECT_EQ(tree.ItemKindOf(absolute.back()), ItemKind::File);
    }
    EXPECT_EQ(absolute, row.absolute);
    EXPECT_EQ(finder.FolderProblems().size(), row.folderProblems);
  }
  // The problem folder's path is made absolute the same way.
  FileFinder finder(RootOnly(), tree);
  finder.Search(SortByName, false, Relative({u".", u"missing"}) + sep, u"*.wv");
  ASSERT_EQ(finder.FolderProblems().size(), 1u);
  EXPECT_EQ(finder.FolderProblems()[0].path, Relative({u".", u"missing"}) + sep);
  EXPECT_EQ(finder.FolderProblems()[0].absolute, FakeTree::Path(u"R/missing"));
}

TEST(FileFinder, EveryFolderAndFileOfOneListHasItsOwnAbsoluteForm) {
  FakeTree tree;
  for (const char16_t* file : {u"R/F/x.wv", u"R/F/S/y.wv", u"R/G/z.wv", u"R/Fx/w.wv"}) {
    tree.File(file);
  }
  tree.SetCurrentFolder(u"R/F");
  FileFinder added(RootOnly(), tree);
  added.AddFile(Relative({u"..", u"F", u".", u"x.wv"}));
  EXPECT_EQ(added.PathAt(0), Relative({u"..", u"F", u".", u"x.wv"}));
  EXPECT_EQ(added.EntryAt(0)->absolute, FakeTree::Path(u"R/F/x.wv"));

  tree.SetCurrentFolder(u"R");
  FileFinder finder(RootOnly(), tree);
  finder.AddFile(Relative({u"G", u"z.wv"}));
  finder.Search(SortByName, false, u"F", u"*.wv");
  finder.Search(SortByName, false, Relative({u".", u"F", u"S"}), u"*.wv");  // below F, again
  finder.AddFile(Relative({u"Fx", u"w.wv"}));  // starts like F, is not below it
  finder.Search(SortByName, false, u"gone", u"*.wv");
  std::vector<std::u16string> absolute;
  for (uint32_t i = 0; i < finder.Count(); ++i) absolute.push_back(finder.EntryAt(i)->absolute);
  EXPECT_EQ(absolute,
            Texts({u"R/G/z.wv", u"R/F/S/y.wv", u"R/F/x.wv", u"R/F/S/y.wv", u"R/Fx/w.wv"}));
  ASSERT_EQ(finder.FolderProblems().size(), 1u);
  EXPECT_EQ(finder.FolderProblems()[0].absolute, FakeTree::Path(u"R/gone"));
}

TEST(FileFinder, RecordsSizeAndCreationTimeAndSortsByThem) {
  FakeTree tree;
  tree.File(u"F/a.wv", 300, 20);
  tree.File(u"F/B.wv", 100, 30);
  tree.File(u"F/c.wv", 200, 10);
  tree.Link(u"F/d.wv", u"../G/d.wv");  // a link gives its target's size and time
  tree.File(u"G/d.wv", 250, 5);
  const struct {
    SortKind kind;
    bool upperCase;
    std::vector<std::u16string> expected;
  } rows[] = {
      {SortBySize, false, Texts({u"F/B.wv", u"F/c.wv", u"F/d.wv", u"F/a.wv"})},
      {SortByCreated, false, Texts({u"F/d.wv", u"F/c.wv", u"F/a.wv", u"F/B.wv"})},
      {SortNone, false, Texts({u"F/a.wv", u"F/B.wv", u"F/c.wv", u"F/d.wv"})},  // listing order
      {SortByName, true, Texts({u"F/A.WV", u"F/B.WV", u"F/C.WV", u"F/D.WV"})},
  };
  const std::map<std::u16string, std::pair<int64_t, uint64_t>> facts = {
      {u"a.wv", {300, 20}}, {u"B.wv", {100, 30}}, {u"c.wv", {200, 10}}, {u"d.wv", {250, 5}}};
  for (const auto& row : rows) {
    FileFinder finder(RootOnly(), tree);
    finder.Search(row.kind, row.upperCase, FakeTree::Path(u"F"), u"*.wv");
    EXPECT_EQ(Paths(finder), row.expected) << "kind " << row.kind;
    if (row.upperCase) continue;
    for (uint32_t i = 0; i < finder.Count(); ++i) {
      const FileEntry* entry = finder.EntryAt(i);
      const auto& [size, created] = facts.at(std::u16string(ItemName(entry->path)));
      EXPECT_EQ(entry->size, size);
      EXPECT_EQ(entry->created, created);
    }
    EXPECT_EQ(finder.EntryAt(finder.Count()), nullptr);
  }
}

TEST(FileFinder, SortKindsOrderAFoldersEntries) {
  const uint64_t big = ~0ULL;
  const struct {
    SortKind kind;
    std::vector<FileEntry> entries;
    std::vector<std::u16string> expected;
  } rows[] = {
      {SortByName,
       {{u"d/b.wv", 0, 0}, {u"d/_x.wv", 0, 0}, {u"d/A.wv", 0, 0}},
       {u"d/_x.wv", u"d/A.wv", u"d/b.wv"}},
      // Only A-Z fold; other units compare by value, and a text that ends first comes first.
      {SortByName,
       {{u"d/\u00e9.wv", 0, 0}, {u"d/Z.wv", 0, 0}, {u"d/ab", 0, 0}, {u"d/a", 0, 0}},
       {u"d/a", u"d/ab", u"d/Z.wv", u"d/\u00e9.wv"}},
      // Names equal after folding are told apart by their exact units, so no order is left
      // to the listing.
      {SortByName,
       {{u"d/abc", 1, 0}, {u"d/ABC", 2, 0}, {u"d/Abc", 3, 0}},
       {u"d/ABC", u"d/Abc", u"d/abc"}},
      {SortByCreated, {{u"b", 1, 0}, {u"a", 1, 0}}, {u"b", u"a"}},  // equal keys keep their order
      // The extension is what follows the last dot of the whole text.
      {SortByExtension,
       {{u"d/z.b", 0, 0}, {u"d/a.c", 0, 0}, {u"d/y.B", 0, 0}, {u"e.x/none", 0, 0}, {u"d/x", 0, 0}},
       {u"d/x", u"d/y.B", u"d/z.b", u"d/a.c", u"e.x/none"}},
      {SortByCreated,
       {{u"max", big, 0}, {u"one", 1, 0}, {u"zero", 0, 0}},
       {u"zero", u"one", u"max"}},
      {SortBySize,
       {{u"ten", 0, 10}, {u"minus", 0, -5}, {u"zero", 0, 0}},
       {u"minus", u"zero", u"ten"}},
      {SortNone, {{u"b", 2, 2}, {u"a", 1, 1}}, {u"b", u"a"}},
  };
  for (const auto& row : rows) {
    std::vector<FileEntry> entries = row.entries;
    SortEntries(entries, 0, row.kind);
    std::vector<std::u16string> paths;
    for (const FileEntry& entry : entries) paths.push_back(entry.path);
    EXPECT_EQ(paths, row.expected) << "kind " << row.kind;
  }
  // Only the entries from the first index on are sorted.
  std::vector<FileEntry> entries = {{u"z", 0, 0}, {u"c", 0, 0}, {u"b", 0, 0}};
  SortEntries(entries, 1, SortByName);
  EXPECT_EQ(entries[0].path, u"z");
  EXPECT_EQ(entries[1].path, u"b");
  EXPECT_EQ(entries[2].path, u"c");
}

class SkipEmpty : public FileFinder {
 public:
  explicit SkipEmpty(const FileSystem& files) : FileFinder(RootOnly(), files) {}
  bool Accept(const ListingRecord& found) override {
    seen.push_back(found.name);
    return found.size > 0;
  }
  std::vector<std::u16string> seen;
};

TEST(FileFinder, AcceptSeesEachMatchingFileAndDecidesWhetherItIsListed) {
  FakeTree tree;
  tree.File(u"F/full.wv", 4);
  tree.File(u"F/empty.wv");
  tree.File(u"F/bad\xdcff.wv", 1);
  tree.File(u"F/other.txt", 1);
  SkipEmpty finder(tree);
  finder.Search(SortByName, false, FakeTree::Path(u"F"), u"*.wv");
  std::sort(finder.seen.begin(), finder.seen.end());
  EXPECT_EQ(finder.seen, (std::vector<std::u16string>{u"bad\xdcff.wv", u"empty.wv", u"full.wv"}));
  EXPECT_EQ(Paths(finder), Texts({u"F/bad\xdcff.wv", u"F/full.wv"}));
}

TEST(FileFinder, AddFileMakesOneEntryWithoutTimeOrSize) {
  FakeTree tree;
  FileFinder finder(RootOnly(), tree);
  EXPECT_EQ(finder.Count(), 0u);
  EXPECT_EQ(finder.PathAt(0), nullptr);
  const std::u16string path = FakeTree::Path(u"music/-odd \u00e9.wv");
  finder.AddFile(path);
  ASSERT_EQ(finder.Count(), 1u);
  EXPECT_EQ(std::u16string(finder.PathAt(0)), path);
  EXPECT_EQ(finder.EntryAt(0)->absolute, path);
  EXPECT_EQ(finder.EntryAt(0)->created, 0u);
  EXPECT_EQ(finder.EntryAt(0)->size, 0);
  EXPECT_EQ(finder.PathAt(1), nullptr);
}

}  // namespace
