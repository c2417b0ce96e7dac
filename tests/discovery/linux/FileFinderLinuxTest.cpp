// The search on real trees, where Linux itself is the point: pipes, sockets and devices, names
// of any bytes, identities, permissions, mount types, /proc, the path limit and the times a file
// system records.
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

#include "discovery/FileFinder.h"
#include "discovery/FinderText.h"
#include "discovery/TempTree.h"
#include "platform/FileStream.h"
#include "platform/Utf.h"
#include "platform/linux/Drives.h"

namespace {

// Each test plants files, links or odd nodes in its own TempTree, runs FileFinder::Search over it
// and compares the listed paths, the entries' problem text and the folder problems with what was
// planted. The finder takes and gives UTF-16 text while system calls need bytes, so Texts,
// BaseName, DecodeBytes and EncodeBytes convert between the two. Tests that depend on a mount
// layout hand the finder a MountTable built from text. The permission test runs its check through
// RunUnprivileged, which brings the result back as an exit code. Tree creation is asserted before
// searching, so a half-built tree ends the test early.
std::vector<std::u16string> Texts(const TempTree& tree, const std::vector<std::string>& rel) {
  std::vector<std::u16string> out;
  for (const std::string& r : rel) out.push_back(tree.Text(r));
  return out;
}

// Works on the encoded bytes, so names that are not valid text compare exactly. "F/a.wv" has its
// last slash at 1 and gives "a.wv". Without a slash, npos + 1 wraps to 0 and the whole text comes
// back.
std::string BaseName(const std::u16string& path) {
  const std::string bytes = EncodeBytes(path);
  return bytes.substr(bytes.rfind('/') + 1);
}

TEST(FileFinderOnLinux, EveryMatchingItemThatIsNoFolderIsListedWithWhyItCannotBeChecked) {
  TempTree tree;
  ASSERT_TRUE(tree.Ok());
  // Link targets are relative to the folder holding the link, so "file.wv" means F/file.wv.
  // loop.wv names itself, which the kernel gives up on with ELOOP, a different error from the
  // missing target of dead.wv.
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
    // Keyed by base name, so the order of the listing plays no part; the planted names must stay
    // distinct or one row would overwrite another.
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
// Each file holds its own name as content. Reading it back through the listed path then proves
// that this very file was opened, and not a neighbour whose name differs by a byte.
TEST(FileFinderOnLinux, NamesOfAnyBytesAreFoundAndOpenedExactly) {
  TempTree tree;
  ASSERT_TRUE(tree.Ok());
  // Some of these names are not valid UTF-8, so a decoding that replaced bad bytes would lose the
  // name and the open would fail. Others hold control characters, a leading dash or blank, or a
  // backslash, which is an ordinary character in a Linux name.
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
    // The path is rebuilt from the tree's root and the base name, so the folder part must survive
    // the trip through UTF-16 as well.
    EXPECT_EQ(EncodeBytes(path), tree.Path("F/" + BaseName(path)));
    std::string content;
    ASSERT_TRUE(ReadWhole(path, content)) << BaseName(path);
    EXPECT_EQ(content, BaseName(path));
    found.push_back(content);
  }
  // Both lists are sorted the same way, because this test asks which names are found and not in
  // what order.
  std::sort(found.begin(), found.end());
  std::vector<std::string> sortedNames = names;
  std::sort(sortedNames.begin(), sortedNames.end());
  EXPECT_EQ(found, sortedNames);
}

TEST(FileFinderOnLinux, FollowsFolderLinksButEntersNoFolderTwice) {
  TempTree tree;
  ASSERT_TRUE(tree.Ok());
  // One letter of content per file identifies it whatever path leads there, which the checks below
  // rely on.
  ASSERT_TRUE(tree.File("F/a/x.wv", "x") && tree.File("F/y.wv", "y") && tree.File("G/g.wv", "g"));
  ASSERT_TRUE(tree.Link("F/a/loop", ".."));  // back to F
  ASSERT_TRUE(tree.Link("F/self", "."));     // F again
  ASSERT_TRUE(tree.Link("F/b", "a"));        // a, under another name
  ASSERT_TRUE(tree.Link("F/ext1", "../G"));  // outside the tree, twice
  ASSERT_TRUE(tree.Link("F/ext2", tree.Path("G")));

  FileFinder finder;
  finder.Search(SortByName, false, tree.Text("F"), u"*.wv");
  // x.wv can be reached through a and b, g.wv through ext1 and ext2, and everything again through
  // loop and self. Three entries mean that each real folder was searched once.
  ASSERT_EQ(finder.Count(), 3u);
  std::vector<std::string> contents;
  for (uint32_t i = 0; i < finder.Count(); ++i) {
    std::string content;
    ASSERT_TRUE(ReadWhole(finder.PathAt(i), content));
    contents.push_back(content);
  }
  // A folder's own files come after those of its sub-folders, so y.wv is last whichever link led
  // to the other two. Their paths are left unchecked; their contents are compared instead.
  EXPECT_EQ(finder.PathAt(2), tree.Text("F/y.wv"));
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, (std::vector<std::string>{"g", "x", "y"}));
}

// Runs check as an unprivileged user: in a child that drops root first when the test runs as
// root, who could read every folder. 77 from the child means the tree is out of its reach.
int RunUnprivileged(const std::string& root, bool (*check)(const std::string&)) {
  // Results: 0 the check passed, 1 it failed, 2 no child could be started, 3 the child did not end
  // normally, 77 the tree cannot be reached. Without root there is nothing to drop, so the check
  // runs in this process.
  if (::geteuid() != 0) return check(root) ? 0 : 1;
  const pid_t child = ::fork();
  if (child < 0) return 2;
  // The child leaves by _exit on every path, so no destructor or exit handler inherited from the
  // test runs there; cleaning up the tree and reporting stay with the parent.
  if (child == 0) {
    // The order matters: groups and group id must go while the process is still root, since after
    // setuid it has no right to change them.
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(77);
    // access judges by the real user id, which setuid called as root has changed along with the
    // effective one. Listing and entering the root are both needed for a meaningful search.
    if (::access(root.c_str(), R_OK | X_OK) != 0) ::_exit(77);
    ::_exit(check(root) ? 0 : 1);
  }
  int status = 0;
  // WEXITSTATUS has a meaning only after a normal exit. A child ended by a signal, such as a crash
  // in the search, becomes 3 and fails the test.
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 3;
  return WEXITSTATUS(status);
}

// May run in the forked child, where a failed gtest expectation would not reach the parent. It
// therefore returns a bool and prints any difference itself.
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
  // Describe gives one line per entry and then one per problem folder, each with its reason in
  // parentheses, so a single comparison covers content, order and reasons.
  const std::string found = Describe(finder);
  // stderr is unbuffered, so the text is out before _exit, which flushes no streams.
  if (found != expected)
    std::fprintf(stderr, "found:\n%sexpected:\n%s", found.c_str(), expected.c_str());
  return found == expected;
}

TEST(FileFinderOnLinux, FoldersThatCannotBeListedOrEnteredAreKeptWithTheReasonAndTheSearchGoesOn) {
  TempTree tree;
  ASSERT_TRUE(tree.Ok());
  ASSERT_TRUE(tree.File("F/ok.wv") && tree.File("F/open/o.wv") && tree.File("F/locked/h.wv") &&
              tree.File("F/peek/p.wv") && tree.File("F/peek/sub/q.wv"));
  // Mode 0 takes away listing as well as entering, so h.wv can never show up; the folder itself is
  // what gets reported.
  ASSERT_EQ(::chmod(tree.Path("F/locked").c_str(), 0), 0);
  ASSERT_EQ(::chmod(tree.Path("F/peek").c_str(), 0744), 0);
  const int result = RunUnprivileged(tree.Root(), UnsearchableFoldersAreKeptWithTheirReason);
  ::chmod(tree.Path("F/locked").c_str(), 0755);
  ::chmod(tree.Path("F/peek").c_str(), 0755);
  // GTEST_SKIP returns from the test at once, so the folder modes are put back above it, ready for
  // the tree's removal.
  if (result == 77) GTEST_SKIP() << "the temporary folder is out of an unprivileged user's reach";
  EXPECT_EQ(result, 0);
}

// A mount table in which the tree's own file system has the given type.
MountTable TableGivingTheTreeType(const std::string& root, const std::string& type) {
  // The device number ties the made-up row to the disk the tree really lies on. For device 8:1 and
  // type "proc" the row reads "1 0 8:1 / / rw shared:1 - proc proc rw".
  struct stat st;
  if (::stat(root.c_str(), &st) != 0) return MountTable();
  return MountTable::FromMountInfo("1 0 " + std::to_string(major(st.st_dev)) + ":" +
                                   std::to_string(minor(st.st_dev)) + " / / rw shared:1 - " + type +
                                   " " + type + " rw\n");
}

TEST(FileFinderOnLinux, KernelFileSystemsAreNeverEnteredWhateverLeadsThere) {
  TempTree tree;
  ASSERT_TRUE(tree.Ok());
  ASSERT_TRUE(tree.File("F/a.wv") && tree.File("F/sub/b.wv"));
  const struct {
    const char* type;
    size_t found;
  } rows[] = {{"proc", 0}, {"sysfs", 0}, {"devtmpfs", 0}, {"cgroup2", 0}, {"binfmt_misc", 0},
              {"ext4", 2}, {"tmpfs", 2}, {"autofs", 2},   {"nfs4", 2},    {"fuse.sshfs", 2}};
  // The tree stays the same and just the type in the table changes. A kernel type rules out F
  // itself, hence 0; any other type in the rows gives both a.wv and sub/b.wv.
  for (const auto& row : rows) {
    const MountTable mounts = TableGivingTheTreeType(tree.Root(), row.type);
    FileFinder finder(mounts);
    finder.Search(SortByName, false, tree.Text("F"), u"*.wv");
    EXPECT_EQ(finder.Count(), row.found) << row.type;
    // Staying out of a kernel file system is a rule and not a failure, so no folder problem is
    // recorded for it.
    EXPECT_TRUE(finder.FolderProblems().empty()) << row.type;
  }
}

TEST(FileFinderOnLinux, ALinkIntoProcIsNotFollowedAndAFileThereIsNotOpened) {
  TempTree tree;
  ASSERT_TRUE(tree.Ok());
  ASSERT_TRUE(tree.File("F/a.wv") && tree.Link("F/proc", "/proc") &&
              tree.Link("F/status.wv", "/proc/self/status"));
  // The search's own current folder is reachable as /proc/self/cwd: were /proc entered, c.wv
  // would be listed below F/proc.
  ASSERT_TRUE(tree.File("cwd/c.wv"));
  // Declared after the tree, so it is destroyed first, before the folder it made current goes
  // away.
  ScopedCurrentFolder here(tree.Path("cwd"));
  FileFinder finder;
  // The expected text has no "folder" line: F/proc is passed over silently. status.wv matches the
  // pattern and is no folder, so it is listed, with the reason it is not audio.
  finder.Search(SortByName, false, tree.Text("F"), u"*.wv");
  EXPECT_EQ(Describe(finder), "entry " + tree.Path("F/a.wv") + " ()\n" + "entry " +
                                  tree.Path("F/status.wv") + " (kernel file, not audio)\n");
}

TEST(FileFinderOnLinux, TreesDeeperThanThePathLimitAreSearchedAndTheirFilesOpened) {
  TempTree tree;
  ASSERT_TRUE(tree.Ok());
  const std::string deep = "F/" + LongFolders(24);
  // The two files beyond the limit are made with DeepFile, as a single system call does not accept
  // a path that long; near.wv is short enough for File.
  ASSERT_TRUE(tree.DeepFile(deep + "deep.wv", "deep") && tree.DeepFile(deep + "more/x.wv", "x") &&
              tree.File("F/near.wv", "near"));
  // Guards the premise: Linux refuses paths of more than 4096 bytes in one call, and with shorter
  // folders the test would pass without testing anything.
  ASSERT_GT(tree.Path(deep).size(), 4096u);

  FileFinder finder;
  finder.Search(SortByName, false, tree.Text("F"), u"*.wv");
  // Sub-folders come before a folder's own files at each level: more/x.wv precedes deep.wv beside
  // it, and near.wv in F comes last.
  EXPECT_EQ(Paths(finder), Texts(tree, {deep + "more/x.wv", deep + "deep.wv", "F/near.wv"}));
  EXPECT_TRUE(finder.FolderProblems().empty()) << Describe(finder);
  for (uint32_t i = 0; i < finder.Count(); ++i) {
    std::FILE* file = OpenRegularFile(finder.PathAt(i), FileAccess::Read);
    ASSERT_NE(file, nullptr) << i;
    // At most 7 of the 8 bytes are read, so the zeroed last one ends the string. The longest
    // content, "deep", needs 4.
    char content[8] = {};
    EXPECT_GT(std::fread(content, 1, sizeof content - 1, file), 0u);
    std::fclose(file);
    // The content is the name without its extension: "deep" must come from deep.wv.
    EXPECT_EQ(BaseName(finder.PathAt(i)), std::string(content) + ".wv");
  }
}

TEST(FileFinderOnLinux, RecordsSizeAndCreationTimeAndSortsByThem) {
  TempTree tree;
  ASSERT_TRUE(tree.Ok());
  // Sizes 300, 100 and 200 give the order B, c, a, while names give a, B, c, so sorting by the
  // wrong key cannot pass.
  ASSERT_TRUE(tree.File("F/a.wv", std::string(300, 'a')) &&
              tree.File("F/B.wv", std::string(100, 'b')) &&
              tree.File("F/c.wv", std::string(200, 'c')));
  // The system clock counts from 1970; the constant is the number of seconds between the start of
  // 1601 and then.
  const auto secondsSince1601 = std::chrono::duration_cast<std::chrono::seconds>(
                                    std::chrono::system_clock::now().time_since_epoch())
                                    .count() +
                                11644473600LL;
  // Entries hold their times in steps of 100 nanoseconds, ten million a second, so Unix second 0
  // becomes 116444736000000000.
  const uint64_t now = static_cast<uint64_t>(secondsSince1601) * 10000000ULL;
  // An hour on either side leaves room for clock differences, yet still catches a wrong epoch or
  // unit.
  const uint64_t hour = 3600ULL * 10000000ULL;

  FileFinder bySize;
  bySize.Search(SortBySize, false, tree.Text("F"), u"*.wv");
  EXPECT_EQ(Paths(bySize), Texts(tree, {"F/B.wv", "F/c.wv", "F/a.wv"}));
  for (uint32_t i = 0; i < bySize.Count(); ++i) {
    const FileEntry* entry = bySize.EntryAt(i);
    ASSERT_NE(entry, nullptr);
    // Index 0 is the 100-byte file, index 2 the 300-byte one.
    EXPECT_EQ(entry->size, 100 * static_cast<int64_t>(i + 1));
    EXPECT_GT(entry->created, now - hour);
    EXPECT_LT(entry->created, now + hour);
  }
  // The first index past the end gives null instead of an entry.
  EXPECT_EQ(bySize.EntryAt(3), nullptr);

  FileFinder unsorted;
  unsorted.Search(SortNone, false, tree.Text("F"), u"*.wv");
  std::vector<std::string> listed;
  // Unsorted order is whatever the file system yields, so the expectation is read from the folder
  // itself instead of being written down.
  for (const std::string& name : ListingOrder(tree.Path("F"))) listed.push_back("F/" + name);
  EXPECT_EQ(Paths(unsorted), Texts(tree, listed));

  FileFinder upper;
  // The second argument asks for upper-case paths. The whole path changes, including the temporary
  // folder's part, not just the file name.
  upper.Search(SortByName, true, tree.Text("F"), u"*.wv");
  std::vector<std::u16string> expected = Texts(tree, {"F/a.wv", "F/B.wv", "F/c.wv"});
  for (std::u16string& path : expected) {
    for (char16_t& unit : path) {
      // Just a to z move, by 32: 'a' (97) becomes 'A' (65). Digits, slashes and other characters
      // stay.
      if (unit >= u'a' && unit <= u'z') unit = static_cast<char16_t>(unit - 32);
    }
  }
  EXPECT_EQ(Paths(upper), expected);
}

// The search's rules for drives and for the path as given, on a real tree where the kernel
// resolves the links and the absolute forms are read back from the disk.
TEST(FileFinderOnLinux, SystemFoldersDirectlyBelowADriveAreNotEntered) {
  TempTree tree;
  ASSERT_TRUE(tree.Ok());
  // "T/My Vol" is a mount point, its name escaped as the kernel writes it.
  std::string escaped;
  // A raw blank would end the mount point field early and the table would name "My" as the drive.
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
  // Files named r are expected to stay hidden and those named keep to be found. RECYCLER below
  // music is one level too deep, and .Trash-x, unlike .Trash-1000, does not end in a number.
  for (const char* rel :
       {"My Vol/RECYCLER/r1.wv", "My Vol/$Recycle.Bin/r2.wv", "My Vol/.Trash-1000/r3.wv",
        "My Vol/.trash/r4.wv", "My Vol/lost+found/r5.wv", "My Vol/System Volume Information/r6.wv",
        "My Vol/.Trash-x/keep1.wv", "My Vol/music/RECYCLER/keep2.wv", "My Vol/keep3.wv",
        "RECYCLER/keep4.wv"}) {
    ASSERT_TRUE(tree.File(rel)) << rel;
  }
  // Links into a recycle bin are judged by where they lead.
  ASSERT_TRUE(tree.Link("My Vol/music/bin", "../RECYCLER"));
  // Were either link followed, r1.wv or r2.wv would appear in the result below an innocent-looking
  // path.
  ASSERT_TRUE(tree.Link("outside", "My Vol/$Recycle.Bin"));

  FileFinder finder(mounts);
  finder.Search(SortByName, false, DecodeBytes(tree.Root()), u"*.wv");
  std::vector<std::string> names;
  for (uint32_t i = 0; i < finder.Count(); ++i) names.push_back(BaseName(finder.PathAt(i)));
  std::sort(names.begin(), names.end());
  // RECYCLER in T is no system folder: T is not a drive in this table.
  EXPECT_EQ(names, (std::vector<std::string>{"keep1.wv", "keep2.wv", "keep3.wv", "keep4.wv"}));
}

TEST(FileFinderOnLinux, FolderTextIsUsedAsGivenAndAbsoluteFormsNameTheSameFiles) {
  TempTree tree;
  ASSERT_TRUE(tree.Ok());
  ASSERT_TRUE(tree.File("F/x.wv") && tree.File("F/S/y.wv") && tree.Link("L", "F/S"));
  ScopedCurrentFolder here(tree.Root());
  const std::string r = tree.Root();
  // Entries carry two forms: the path begins with the folder text exactly as typed, while the
  // absolute one is cleaned. "F/S/.." keeps its dots in the first and becomes F in the second.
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
    // Search returns true for the missing folder and for the plain file too; their failure shows
    // in FolderProblems, checked below.
    EXPECT_TRUE(finder.Search(SortByName, false, row.folder, u"*.wv"));
    EXPECT_EQ(Paths(finder), row.expected) << EncodeBytes(row.folder);
    std::vector<std::string> absolute;
    for (uint32_t i = 0; i < finder.Count(); ++i) {
      absolute.push_back(EncodeBytes(finder.EntryAt(i)->absolute));
      std::string content;
      // Opening the absolute form proves that it names a real file, which comparing text alone
      // would not.
      EXPECT_TRUE(ReadWhole(DecodeBytes(absolute.back()), content)) << absolute.back();
    }
    EXPECT_EQ(absolute, row.absolute) << EncodeBytes(row.folder);
    EXPECT_EQ(finder.FolderProblems().size(), row.folderProblems) << EncodeBytes(row.folder);
  }
  // The problem folder's path is made absolute the same way.
  FileFinder finder;
  // The typed "./missing/" is kept with its dot and slash, while the absolute form loses both.
  finder.Search(SortByName, false, u"./missing/", u"*.wv");
  ASSERT_EQ(finder.FolderProblems().size(), 1u);
  EXPECT_EQ(finder.FolderProblems()[0].path, u"./missing/");
  EXPECT_EQ(EncodeBytes(finder.FolderProblems()[0].absolute), r + "/missing");
}

}  // namespace
