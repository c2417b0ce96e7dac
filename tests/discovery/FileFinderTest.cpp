#include "discovery/FileFinder.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>

#include "discovery/TempTree.h"
#include "platform/FileStream.h"
#include "platform/Utf.h"
#include "platform/linux/Drives.h"

namespace {

std::vector<std::u16string> Paths(const FileFinder& finder) {
  std::vector<std::u16string> paths;
  for (uint32_t i = 0; i < finder.Count(); ++i) paths.emplace_back(finder.PathAt(i));
  return paths;
}

std::vector<std::u16string> Texts(const TempTree& tree, const std::vector<std::string>& rel) {
  std::vector<std::u16string> out;
  for (const std::string& r : rel) out.push_back(tree.Text(r));
  return out;
}

std::string BaseName(const std::u16string& path) {
  const std::string bytes = EncodeBytes(path);
  return bytes.substr(bytes.rfind('/') + 1);
}

TEST(FileFinder, SubFoldersComeFirstInNameOrderThenOwnFilesSortedByName) {
  TempTree tree;
  ASSERT_TRUE(tree.Ok());
  // Created out of order, so that neither creation nor hash order passes for name order.
  ASSERT_TRUE(tree.File("F/b.wv") && tree.File("F/A.WV") && tree.File("F/sub2/y.wv") &&
              tree.File("F/Sub1/x.wv") && tree.File("F/Sub1/c.wv") &&
              tree.File("F/Sub1/Deep/z.wv") && tree.File("F/alb/l.wv") && tree.File("F/_u.wv") &&
              tree.File("F/Alb/k.wv") && tree.File("F/_sub/w.wv"));

  FileFinder finder;
  EXPECT_TRUE(finder.Search(SortByName, false, tree.Text("F"), u"*.wv"));

  // Names fold A-Z, so "_" (0x5F) sorts before letters; "Alb" and "alb" are two folders, put
  // in the order of their exact units.
  EXPECT_EQ(Paths(finder), Texts(tree, {"F/_sub/w.wv", "F/Alb/k.wv", "F/alb/l.wv",
                                        "F/Sub1/Deep/z.wv", "F/Sub1/c.wv", "F/Sub1/x.wv",
                                        "F/sub2/y.wv", "F/_u.wv", "F/A.WV", "F/b.wv"}));
  EXPECT_EQ(finder.PathAt(finder.Count()), nullptr);
  EXPECT_TRUE(finder.FolderProblems().empty());
}

TEST(FileFinder, ListsOnlyItemsWhoseWholeNameMatches) {
  TempTree tree;
  ASSERT_TRUE(tree.Ok());
  ASSERT_TRUE(tree.File("F/LOUD.WV") && tree.File("F/quiet.wv") && tree.File("F/x.wvc") &&
              tree.File("F/wv") && tree.File("F/.wv") && tree.File("F/x.wv.bak") &&
              tree.File("F/album.wv/inner.wv"));
  ASSERT_TRUE(tree.Link("F/link.wv", "quiet.wv"));
  ASSERT_TRUE(tree.Link("F/dead.wvc", "nowhere"));

  FileFinder finder;
  finder.Search(SortByName, false, tree.Text("F"), u"*.wv");
  // The folder album.wv is searched, never listed; a link to a file is a file.
  EXPECT_EQ(Paths(finder),
            Texts(tree, {"F/album.wv/inner.wv", "F/.wv", "F/link.wv", "F/LOUD.WV", "F/quiet.wv"}));
}

TEST(FileFinder, EveryMatchingItemThatIsNoFolderIsListedWithWhyItCannotBeChecked) {
  TempTree tree;
  ASSERT_TRUE(tree.Ok());
  ASSERT_TRUE(tree.File("F/file.wv", "audio") && tree.Link("F/link.wv", "file.wv") &&
              tree.Link("F/dead.wv", "nowhere.wv") && tree.Link("F/loop.wv", "loop.wv") &&
              tree.Link("F/folder-link.wv", "sub") && tree.File("F/sub/in.wv"));
  ASSERT_EQ(::mkfifo(tree.Path("F/pipe.wv").c_str(), 0644), 0);
  ASSERT_TRUE(fixtures::MakeSocket(tree.Path("F/socket.wv")));
  // A device node needs privileges; without them that row is left out.
  const bool device = ::mknod(tree.Path("F/device.wv").c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0;

  FileFinder finder;
  finder.Search(SortByName, false, tree.Text("F"), u"*.wv");
  std::map<std::string, std::string> problems;
  for (uint32_t i = 0; i < finder.Count(); ++i) {
    problems[BaseName(finder.PathAt(i))] = EncodeBytes(finder.EntryAt(i)->problem);
  }
  std::map<std::string, std::string> expected = {
      {"file.wv", ""},
      {"link.wv", ""},
      {"dead.wv", "dangling link"},
      {"loop.wv", "too many levels of symbolic links"},
      {"pipe.wv", "named pipe, not a file"},
      {"socket.wv", "socket, not a file"},
      {"in.wv", ""},  // through folder-link.wv, a folder: searched, not listed
  };
  if (device) expected["device.wv"] = "device, not a file";
  EXPECT_EQ(problems, expected);
  EXPECT_TRUE(finder.FolderProblems().empty());
}
TEST(FileFinder, NamesOfAnyBytesAreFoundAndOpenedExactly) {
  TempTree tree;
  ASSERT_TRUE(tree.Ok());
  const std::vector<std::string> names = {
      "bad\xff\xfe.wv", "new\nline.wv",   "esc\x1b[31mred\x1b[0m.wv", "-dash.wv", "back\\slash.wv",
      "q\"*?<>|.wv",    "caf\xc3\xa9.wv", "\xed\xa0\x80.wv",          "cr\r.wv",  " lead space.wv"};
  for (const std::string& name : names) ASSERT_TRUE(tree.File("F/" + name, name)) << name;

  FileFinder finder;
  finder.Search(SortByName, false, tree.Text("F"), u"*.wv");
  ASSERT_EQ(finder.Count(), names.size());
  std::vector<std::string> found;
  for (uint32_t i = 0; i < finder.Count(); ++i) {
    const std::u16string path = finder.PathAt(i);
    EXPECT_EQ(EncodeBytes(path), tree.Path("F/" + BaseName(path)));
    std::string content;
    ASSERT_TRUE(ReadWhole(path, content)) << BaseName(path);
    EXPECT_EQ(content, BaseName(path));
    found.push_back(content);
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> sortedNames = names;
  std::sort(sortedNames.begin(), sortedNames.end());
  EXPECT_EQ(found, sortedNames);
}

TEST(FileFinder, FollowsFolderLinksButEntersNoFolderTwice) {
  TempTree tree;
  ASSERT_TRUE(tree.Ok());
  ASSERT_TRUE(tree.File("F/a/x.wv", "x") && tree.File("F/y.wv", "y") && tree.File("G/g.wv", "g"));
  ASSERT_TRUE(tree.Link("F/a/loop", ".."));  // back to F
  ASSERT_TRUE(tree.Link("F/self", "."));     // F again
  ASSERT_TRUE(tree.Link("F/b", "a"));        // a, under another name
  ASSERT_TRUE(tree.Link("F/ext1", "../G"));  // outside the tree, twice
  ASSERT_TRUE(tree.Link("F/ext2", tree.Path("G")));

  FileFinder finder;
  finder.Search(SortByName, false, tree.Text("F"), u"*.wv");
  ASSERT_EQ(finder.Count(), 3u);
  std::vector<std::string> contents;
  for (uint32_t i = 0; i < finder.Count(); ++i) {
    std::string content;
    ASSERT_TRUE(ReadWhole(finder.PathAt(i), content));
    contents.push_back(content);
  }
  EXPECT_EQ(finder.PathAt(2), tree.Text("F/y.wv"));
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, (std::vector<std::string>{"g", "x", "y"}));
}

// Runs check as an unprivileged user: in a child that drops root first when the test runs as
// root, who could read every folder. 77 from the child means the tree is out of its reach.
int RunUnprivileged(const std::string& root, bool (*check)(const std::string&)) {
  if (::geteuid() != 0) return check(root) ? 0 : 1;
  const pid_t child = ::fork();
  if (child < 0) return 2;
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(77);
    if (::access(root.c_str(), R_OK | X_OK) != 0) ::_exit(77);
    ::_exit(check(root) ? 0 : 1);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 3;
  return WEXITSTATUS(status);
}

std::string Describe(const FileFinder& finder) {
  std::string text;
  for (uint32_t i = 0; i < finder.Count(); ++i) {
    text += "entry " + EncodeBytes(finder.PathAt(i)) + " (" +
            EncodeBytes(finder.EntryAt(i)->problem) + ")\n";
  }
  for (const FolderProblem& folder : finder.FolderProblems()) {
    text += "folder " + EncodeBytes(folder.path) + " (" + EncodeBytes(folder.reason) + ")\n";
  }
  return text;
}

bool UnsearchableFoldersAreKeptWithTheirReason(const std::string& root) {
  FileFinder finder;
  finder.Search(SortByName, false, DecodeBytes(root + "/F"), u"*.wv");
  // "peek" can be listed but not entered: its file is listed, not examined; its sub-folder
  // cannot be entered either.
  const std::string expected =
      "entry " + root + "/F/open/o.wv ()\n" +  //
      "entry " + root + "/F/peek/p.wv (permission denied)\n" + "entry " + root + "/F/ok.wv ()\n" +
      "folder " + root + "/F/locked (permission denied)\n" + "folder " + root +
      "/F/peek (permission denied)\n" + "folder " + root + "/F/peek/sub (permission denied)\n";
  const std::string found = Describe(finder);
  if (found != expected)
    std::fprintf(stderr, "found:\n%sexpected:\n%s", found.c_str(), expected.c_str());
  return found == expected;
}

TEST(FileFinder, FoldersThatCannotBeListedOrEnteredAreKeptWithTheReasonAndTheSearchGoesOn) {
  TempTree tree;
  ASSERT_TRUE(tree.Ok());
  ASSERT_TRUE(tree.File("F/ok.wv") && tree.File("F/open/o.wv") && tree.File("F/locked/h.wv") &&
              tree.File("F/peek/p.wv") && tree.File("F/peek/sub/q.wv"));
  ASSERT_EQ(::chmod(tree.Path("F/locked").c_str(), 0), 0);
  ASSERT_EQ(::chmod(tree.Path("F/peek").c_str(), 0744), 0);
  const int result = RunUnprivileged(tree.Root(), UnsearchableFoldersAreKeptWithTheirReason);
  ::chmod(tree.Path("F/locked").c_str(), 0755);
  ::chmod(tree.Path("F/peek").c_str(), 0755);
  if (result == 77) GTEST_SKIP() << "the temporary folder is out of an unprivileged user's reach";
  EXPECT_EQ(result, 0);
}

TEST(FileFinder, AFolderThatCannotBeListedAtAllIsTheOnlyThingFound) {
  FileFinder finder;
  finder.Search(SortByName, false, u"/no/such/folder", u"*.wv");
  EXPECT_EQ(finder.Count(), 0u);
  ASSERT_EQ(finder.FolderProblems().size(), 1u);
  EXPECT_EQ(finder.FolderProblems()[0].path, u"/no/such/folder");
  EXPECT_EQ(finder.FolderProblems()[0].reason, u"no such file or directory");
}

// A mount table in which the tree's own file system has the given type.
MountTable TableGivingTheTreeType(const std::string& root, const std::string& type) {
  struct stat st;
  if (::stat(root.c_str(), &st) != 0) return MountTable();
  return MountTable::FromMountInfo("1 0 " + std::to_string(major(st.st_dev)) + ":" +
                                   std::to_string(minor(st.st_dev)) + " / / rw shared:1 - " + type +
                                   " " + type + " rw\n");
}

TEST(FileFinder, KernelFileSystemsAreNeverEnteredWhateverLeadsThere) {
  TempTree tree;
  ASSERT_TRUE(tree.Ok());
  ASSERT_TRUE(tree.File("F/a.wv") && tree.File("F/sub/b.wv"));
  const struct {
    const char* type;
    size_t found;
  } rows[] = {{"proc", 0}, {"sysfs", 0}, {"devtmpfs", 0}, {"cgroup2", 0}, {"binfmt_misc", 0},
              {"ext4", 2}, {"tmpfs", 2}, {"autofs", 2},   {"nfs4", 2},    {"fuse.sshfs", 2}};
  for (const auto& row : rows) {
    const MountTable mounts = TableGivingTheTreeType(tree.Root(), row.type);
    FileFinder finder(mounts);
    finder.Search(SortByName, false, tree.Text("F"), u"*.wv");
    EXPECT_EQ(finder.Count(), row.found) << row.type;
    EXPECT_TRUE(finder.FolderProblems().empty()) << row.type;
  }
}

TEST(FileFinder, ALinkIntoProcIsNotFollowedAndAFileThereIsNotOpened) {
  TempTree tree;
  ASSERT_TRUE(tree.Ok());
  ASSERT_TRUE(tree.File("F/a.wv") && tree.Link("F/proc", "/proc") &&
              tree.Link("F/status.wv", "/proc/self/status"));
  // The search's own current folder is reachable as /proc/self/cwd: were /proc entered, c.wv
  // would be listed below F/proc.
  ASSERT_TRUE(tree.File("cwd/c.wv"));
  ScopedCurrentFolder here(tree.Path("cwd"));
  FileFinder finder;
  finder.Search(SortByName, false, tree.Text("F"), u"*.wv");
  EXPECT_EQ(Describe(finder), "entry " + tree.Path("F/a.wv") + " ()\n" + "entry " +
                                  tree.Path("F/status.wv") + " (kernel file, not audio)\n");
}

TEST(FileFinder, SystemFoldersDirectlyBelowADriveAreNotEntered) {
  TempTree tree;
  ASSERT_TRUE(tree.Ok());
  // "T/My Vol" is a mount point, its name escaped as the kernel writes it.
  std::string escaped;
  for (const char c : tree.Path("My Vol")) {
    if (c == ' ')
      escaped += "\\040";
    else
      escaped += c;
  }
  const MountTable mounts = MountTable::FromMountInfo(
      "28 1 254:0 / / rw - ext4 /dev/vda rw\n"
      "40 28 8:1 / " +
      escaped + " rw,nosuid - vfat /dev/sdb1 rw\n");
  for (const char* rel :
       {"My Vol/RECYCLER/r1.wv", "My Vol/$Recycle.Bin/r2.wv", "My Vol/.Trash-1000/r3.wv",
        "My Vol/.trash/r4.wv", "My Vol/lost+found/r5.wv", "My Vol/System Volume Information/r6.wv",
        "My Vol/.Trash-x/keep1.wv", "My Vol/music/RECYCLER/keep2.wv", "My Vol/keep3.wv",
        "RECYCLER/keep4.wv"}) {
    ASSERT_TRUE(tree.File(rel)) << rel;
  }
  // Links into a recycle bin are judged by where they lead.
  ASSERT_TRUE(tree.Link("My Vol/music/bin", "../RECYCLER"));
  ASSERT_TRUE(tree.Link("outside", "My Vol/$Recycle.Bin"));

  FileFinder finder(mounts);
  finder.Search(SortByName, false, DecodeBytes(tree.Root()), u"*.wv");
  std::vector<std::string> names;
  for (uint32_t i = 0; i < finder.Count(); ++i) names.push_back(BaseName(finder.PathAt(i)));
  std::sort(names.begin(), names.end());
  // RECYCLER in T is no system folder: T is not a drive in this table.
  EXPECT_EQ(names, (std::vector<std::string>{"keep1.wv", "keep2.wv", "keep3.wv", "keep4.wv"}));
}

TEST(FileFinder, FolderTextIsUsedAsGivenAndAbsoluteFormsNameTheSameFiles) {
  TempTree tree;
  ASSERT_TRUE(tree.Ok());
  ASSERT_TRUE(tree.File("F/x.wv") && tree.File("F/S/y.wv") && tree.Link("L", "F/S"));
  ScopedCurrentFolder here(tree.Root());
  const std::string r = tree.Root();
  const struct {
    std::u16string folder;
    std::vector<std::u16string> expected;
    std::vector<std::string> absolute;
    size_t folderProblems;
  } rows[] = {
      {u"F", {u"F/S/y.wv", u"F/x.wv"}, {r + "/F/S/y.wv", r + "/F/x.wv"}, 0},
      {u"F/", {u"F/S/y.wv", u"F/x.wv"}, {r + "/F/S/y.wv", r + "/F/x.wv"}, 0},  // one separator
      {u"./F", {u"./F/S/y.wv", u"./F/x.wv"}, {r + "/F/S/y.wv", r + "/F/x.wv"}, 0},
      {u"F/S/..", {u"F/S/../S/y.wv", u"F/S/../x.wv"}, {r + "/F/S/y.wv", r + "/F/x.wv"}, 0},
      // L leads to F/S, so L/.. is F: its ".." must stay for the path to name the same file.
      {u"L/..", {u"L/../S/y.wv", u"L/../x.wv"}, {r + "/L/../S/y.wv", r + "/L/../x.wv"}, 0},
      {DecodeBytes(r + "/F"),
       {tree.Text("F/S/y.wv"), tree.Text("F/x.wv")},
       {r + "/F/S/y.wv", r + "/F/x.wv"},
       0},
      {u"missing", {}, {}, 1},
      {u"F/x.wv", {}, {}, 1},  // a file is no folder to search
  };
  for (const auto& row : rows) {
    FileFinder finder;
    EXPECT_TRUE(finder.Search(SortByName, false, row.folder, u"*.wv"));
    EXPECT_EQ(Paths(finder), row.expected) << EncodeBytes(row.folder);
    std::vector<std::string> absolute;
    for (uint32_t i = 0; i < finder.Count(); ++i) {
      absolute.push_back(EncodeBytes(finder.EntryAt(i)->absolute));
      std::string content;
      EXPECT_TRUE(ReadWhole(DecodeBytes(absolute.back()), content)) << absolute.back();
    }
    EXPECT_EQ(absolute, row.absolute) << EncodeBytes(row.folder);
    EXPECT_EQ(finder.FolderProblems().size(), row.folderProblems) << EncodeBytes(row.folder);
  }
  // The problem folder's path is made absolute the same way.
  FileFinder finder;
  finder.Search(SortByName, false, u"./missing/", u"*.wv");
  ASSERT_EQ(finder.FolderProblems().size(), 1u);
  EXPECT_EQ(finder.FolderProblems()[0].path, u"./missing/");
  EXPECT_EQ(EncodeBytes(finder.FolderProblems()[0].absolute), r + "/missing");
}

TEST(FileFinder, AnAddedFileHasItsAbsoluteFormToo) {
  TempTree tree;
  ASSERT_TRUE(tree.Ok() && tree.File("F/x.wv"));
  ScopedCurrentFolder here(tree.Path("F"));
  FileFinder finder;
  finder.AddFile(u"../F/./x.wv");
  EXPECT_EQ(finder.PathAt(0), std::u16string(u"../F/./x.wv"));
  EXPECT_EQ(EncodeBytes(finder.EntryAt(0)->absolute), tree.Path("F/x.wv"));
}

TEST(FileFinder, EveryFolderAndFileOfOneListHasItsOwnAbsoluteForm) {
  TempTree tree;
  ASSERT_TRUE(tree.Ok() && tree.File("F/x.wv") && tree.File("F/S/y.wv") && tree.File("G/z.wv") &&
              tree.File("Fx/w.wv"));
  ScopedCurrentFolder here(tree.Root());
  FileFinder finder;
  finder.AddFile(u"G/z.wv");
  finder.Search(SortByName, false, u"F", u"*.wv");
  finder.Search(SortByName, false, u"./F/S", u"*.wv");  // below F, given another way
  finder.AddFile(u"Fx/w.wv");                           // starts like F, is not below it
  finder.Search(SortByName, false, u"gone", u"*.wv");
  std::vector<std::string> absolute;
  for (uint32_t i = 0; i < finder.Count(); ++i) {
    absolute.push_back(EncodeBytes(finder.EntryAt(i)->absolute));
  }
  const std::string r = tree.Root();
  EXPECT_EQ(absolute, (std::vector<std::string>{r + "/G/z.wv", r + "/F/S/y.wv", r + "/F/x.wv",
                                                r + "/F/S/y.wv", r + "/Fx/w.wv"}));
  ASSERT_EQ(finder.FolderProblems().size(), 1u);
  EXPECT_EQ(EncodeBytes(finder.FolderProblems()[0].absolute), r + "/gone");
}

TEST(FileFinder, TreesDeeperThanThePathLimitAreSearchedAndTheirFilesOpened) {
  TempTree tree;
  ASSERT_TRUE(tree.Ok());
  const std::string deep = "F/" + LongFolders(24);
  ASSERT_TRUE(tree.DeepFile(deep + "deep.wv", "deep") && tree.DeepFile(deep + "more/x.wv", "x") &&
              tree.File("F/near.wv", "near"));
  ASSERT_GT(tree.Path(deep).size(), 4096u);

  FileFinder finder;
  finder.Search(SortByName, false, tree.Text("F"), u"*.wv");
  EXPECT_EQ(Paths(finder), Texts(tree, {deep + "more/x.wv", deep + "deep.wv", "F/near.wv"}));
  EXPECT_TRUE(finder.FolderProblems().empty()) << Describe(finder);
  for (uint32_t i = 0; i < finder.Count(); ++i) {
    std::FILE* file = OpenRegularFile(finder.PathAt(i), FileAccess::Read);
    ASSERT_NE(file, nullptr) << i;
    char content[8] = {};
    EXPECT_GT(std::fread(content, 1, sizeof content - 1, file), 0u);
    std::fclose(file);
    EXPECT_EQ(BaseName(finder.PathAt(i)), std::string(content) + ".wv");
  }
}

TEST(FileFinder, RecordsSizeAndCreationTimeAndSortsByThem) {
  TempTree tree;
  ASSERT_TRUE(tree.Ok());
  ASSERT_TRUE(tree.File("F/a.wv", std::string(300, 'a')) &&
              tree.File("F/B.wv", std::string(100, 'b')) &&
              tree.File("F/c.wv", std::string(200, 'c')));
  const auto secondsSince1601 = std::chrono::duration_cast<std::chrono::seconds>(
                                    std::chrono::system_clock::now().time_since_epoch())
                                    .count() +
                                11644473600LL;
  const uint64_t now = static_cast<uint64_t>(secondsSince1601) * 10000000ULL;
  const uint64_t hour = 3600ULL * 10000000ULL;

  FileFinder bySize;
  bySize.Search(SortBySize, false, tree.Text("F"), u"*.wv");
  EXPECT_EQ(Paths(bySize), Texts(tree, {"F/B.wv", "F/c.wv", "F/a.wv"}));
  for (uint32_t i = 0; i < bySize.Count(); ++i) {
    const FileEntry* entry = bySize.EntryAt(i);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->size, 100 * static_cast<int64_t>(i + 1));
    EXPECT_GT(entry->created, now - hour);
    EXPECT_LT(entry->created, now + hour);
  }
  EXPECT_EQ(bySize.EntryAt(3), nullptr);

  FileFinder unsorted;
  unsorted.Search(SortNone, false, tree.Text("F"), u"*.wv");
  std::vector<std::string> listed;
  for (const std::string& name : ListingOrder(tree.Path("F"))) listed.push_back("F/" + name);
  EXPECT_EQ(Paths(unsorted), Texts(tree, listed));

  FileFinder upper;
  upper.Search(SortByName, true, tree.Text("F"), u"*.wv");
  std::vector<std::u16string> expected = Texts(tree, {"F/a.wv", "F/B.wv", "F/c.wv"});
  for (std::u16string& path : expected) {
    for (char16_t& unit : path) {
      if (unit >= u'a' && unit <= u'z') unit = static_cast<char16_t>(unit - 32);
    }
  }
  EXPECT_EQ(Paths(upper), expected);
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
  bool Accept(const ListingRecord& found) override {
    seen.push_back(EncodeBytes(found.name));
    return found.size > 0;
  }
  std::vector<std::string> seen;
};

TEST(FileFinder, AcceptSeesEachMatchingFileAndDecidesWhetherItIsListed) {
  TempTree tree;
  ASSERT_TRUE(tree.Ok());
  ASSERT_TRUE(tree.File("F/full.wv", "data") && tree.File("F/empty.wv") &&
              tree.File("F/bad\xff.wv", "x") && tree.File("F/other.txt", "x"));
  SkipEmpty finder;
  finder.Search(SortByName, false, tree.Text("F"), u"*.wv");
  std::sort(finder.seen.begin(), finder.seen.end());
  EXPECT_EQ(finder.seen, (std::vector<std::string>{"bad\xff.wv", "empty.wv", "full.wv"}));
  EXPECT_EQ(Paths(finder), Texts(tree, {"F/bad\xff.wv", "F/full.wv"}));
}

TEST(FileFinder, AddFileMakesOneEntryWithoutTimeOrSize) {
  FileFinder finder;
  EXPECT_EQ(finder.Count(), 0u);
  EXPECT_EQ(finder.PathAt(0), nullptr);
  finder.AddFile(u"/music/-odd \u00e9.wv");
  ASSERT_EQ(finder.Count(), 1u);
  EXPECT_EQ(std::u16string(finder.PathAt(0)), u"/music/-odd \u00e9.wv");
  EXPECT_EQ(finder.EntryAt(0)->created, 0u);
  EXPECT_EQ(finder.EntryAt(0)->size, 0);
  EXPECT_EQ(finder.PathAt(1), nullptr);
}

}  // namespace
