// Path classification on real paths, where Linux itself is the point: its rules for names, pipes,
// the path limit, links resolved by the kernel, and its own mount table.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>

#include "discovery/PathClassify.h"
#include "discovery/TempTree.h"
#include "platform/Paths.h"
#include "platform/Utf.h"
#include "platform/linux/Drives.h"

namespace {

std::string Bytes(std::u16string_view text) { return EncodeBytes(text); }

TEST(PathClassifyOnLinux, NormaliseRemovesOneTrailingSlashAndKeepsEverythingElse) {
  const struct {
    std::u16string in;
    std::u16string out;
  } rows[] = {
      {u"/music/", u"/music"},
      {u"/music//", u"/music/"},  // one only
      {u"/music", u"/music"},
      {u"/", u"/"},  // never the root itself
      {u"//", u"/"},
      {u"", u""},
      {u"music/", u"music"},
      {u"a\\", u"a\\"},          // a backslash is part of a name
      {u"Music\"", u"Music\""},  // characters Windows forbids are legal names here
      {u"x\n\r*<>?|", u"x\n\r*<>?|"},
  };
  for (const auto& row : rows) {
    std::u16string path = row.in;
    NormalisePath(path);
    EXPECT_EQ(path, row.out) << Bytes(row.in);
  }
}

TEST(PathClassifyOnLinux, ExistingFileIsAnythingThereButAFolder) {
  TempTree tree;
  ASSERT_TRUE(tree.Ok());
  // Nested folders give a file path of well over 300 characters.
  std::string deep = "F";
  while (deep.size() < 320) deep += "/folder-with-a-long-name";
  ASSERT_TRUE(tree.File("F/a.wv") && tree.File(deep + "/deep.wv") && tree.Folder("G"));
  ASSERT_TRUE(tree.Link("file-link", "F/a.wv") && tree.Link("folder-link", "G") &&
              tree.Link("dead-link", "nowhere"));
  ASSERT_EQ(::mkfifo(tree.Path("pipe").c_str(), 0644), 0);
  const std::u16string tooLong = tree.Text(std::string(5000, 'x'));

  const struct {
    std::u16string path;
    bool exists;
  } rows[] = {
      {tree.Text("F/a.wv"), true},
      {tree.Text(deep + "/deep.wv"), true},
      {tree.Text("file-link"), true},
      {tree.Text("pipe"), true},
      {tree.Text("G"), false},
      {tree.Text("folder-link"), false},
      {tree.Text("dead-link"), false},
      {tree.Text("missing"), false},
      {tree.Text("F/a.wv/"), false},
      {tree.Text("F/a.wv") + u'\0' + u"x", false},  // never cut at the NUL
      {tooLong, false},
      {u"", false},
  };
  for (const auto& row : rows) EXPECT_EQ(IsExistingFile(row.path), row.exists) << Bytes(row.path);
}

TEST(PathClassifyOnLinux, AbsoluteFormResolvesLinksWhereThePathExistsAndTextOtherwise) {
  TempTree tree;
  ASSERT_TRUE(tree.Ok());
  ASSERT_TRUE(tree.Folder("F/G") && tree.Link("link", "F/G"));
  ScopedCurrentFolder here(tree.Path("F"));
  const struct {
    std::u16string path;
    std::u16string absolute;
  } rows[] = {
      {u"/no/such/./dir/../x", u"/no/such/x"},
      {u"/../..", u"/"},
      {u"//no//such//", u"/no/such"},
      {u"G", tree.Text("F/G")},
      {u".", tree.Text("F")},
      {u"missing/../other", tree.Text("F/other")},
      {tree.Text("link"), tree.Text("F/G")},
      {tree.Text("link/../G"), tree.Text("F/G")},  // ".." of the link's target, as the kernel does
  };
  for (const auto& row : rows) {
    std::u16string absolute;
    ASSERT_TRUE(AbsolutePath(row.path, absolute)) << Bytes(row.path);
    EXPECT_EQ(absolute, row.absolute) << Bytes(row.path);
  }
  std::u16string absolute;
  EXPECT_FALSE(AbsolutePath(u"", absolute));
  EXPECT_FALSE(AbsolutePath(std::u16string(u"a\0b", 3), absolute));
}

TEST(PathClassifyOnLinux, ATargetOnTheKernelsOwnFileSystemIsASystemPath) {
  // The kernel's own file systems, by the system's own table.
  Target proc;
  ASSERT_TRUE(ResolveTarget(u"/proc/self", proc));
  EXPECT_TRUE(proc.folder);
  EXPECT_TRUE(proc.kernelFileSystem);
  EXPECT_TRUE(proc.IsSystemPath());
  TempTree tree;
  ASSERT_TRUE(tree.Ok() && tree.Folder("F"));
  Target folder;
  ASSERT_TRUE(ResolveTarget(tree.Text("F"), folder));
  EXPECT_FALSE(folder.kernelFileSystem);
  EXPECT_FALSE(folder.IsSystemPath());
}

// The same questions on a real tree with a real mount table, where the kernel resolves the
// links: the made-up tree must not be the only one that answers them.
// A drive (a mount point) Vol with a recycle bin and a file in Vol/Music, links to the bin and
// to the drive, and Vol/Music as the current folder.
class PathClassifyOnARealVolume : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tree.Ok());
    ASSERT_TRUE(tree.Folder("Vol/$RECYCLE.BIN/S-1") && tree.File("Vol/Music/a.wv") &&
                tree.Link("bin-link", "Vol/$RECYCLE.BIN") && tree.Link("vol-link", "Vol"));
    mounts = MountTable::FromMountInfo("1 0 0:1 / / rw - x x rw\n50 1 0:9 / " + tree.Path("Vol") +
                                       " rw - x x rw\n");
    here.emplace(tree.Path("Vol/Music"));
  }

  TempTree tree;
  MountTable mounts = MountTable::FromMountInfo("");
  std::optional<ScopedCurrentFolder> here;
};

TEST_F(PathClassifyOnARealVolume, LinksAndRelativePathsAreJudgedWhereTheyLead) {
  EXPECT_TRUE(IsRecycleBin(tree.Text("bin-link/S-1"), mounts));
  EXPECT_TRUE(IsRecycleBin(u"../$RECYCLE.BIN", mounts));
  EXPECT_FALSE(IsRecycleBin(u".", mounts));
  EXPECT_TRUE(IsDrive(tree.Text("vol-link"), mounts));
  EXPECT_TRUE(IsDrive(u"..", mounts));
  EXPECT_FALSE(IsDrive(u".", mounts));
}

TEST_F(PathClassifyOnARealVolume, ATargetIsLookedAtOnceWithBothAbsoluteForms) {
  const std::string r = tree.Root();
  const struct {
    std::u16string typed;
    bool valid;
    std::u16string cleaned;
    bool folder;
    std::string absolute;  // as text, links kept
    std::string resolved;  // links resolved
    bool drive;
    SystemFolder system;
  } rows[] = {
      {u"./", true, u".", true, r + "/Vol/Music", r + "/Vol/Music", false, SystemFolder::None},
      {u"a.wv", true, u"a.wv", false, r + "/Vol/Music/a.wv", r + "/Vol/Music/a.wv", false,
       SystemFolder::None},
      {u"..", true, u"..", true, r + "/Vol", r + "/Vol", true, SystemFolder::None},
      {tree.Text("vol-link/"), true, tree.Text("vol-link"), true, r + "/vol-link", r + "/Vol", true,
       SystemFolder::None},
      {tree.Text("bin-link/S-1"), true, tree.Text("bin-link/S-1"), true, r + "/bin-link/S-1",
       r + "/Vol/$RECYCLE.BIN/S-1", false, SystemFolder::RecycleBin},
      {u"missing.wv", false, u"missing.wv", false, "", "", false, SystemFolder::None},
      {u"", false, u"", false, "", "", false, SystemFolder::None},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(Bytes(row.typed));
    Target target;
    target.absolute = u"stale";
    EXPECT_EQ(ResolveTarget(row.typed, target, mounts), row.valid);
    EXPECT_EQ(target.typed, row.cleaned);
    if (!row.valid) {
      EXPECT_TRUE(target.absolute.empty());
      continue;
    }
    EXPECT_EQ(target.folder, row.folder);
    EXPECT_EQ(Bytes(target.absolute), row.absolute);
    EXPECT_EQ(Bytes(target.resolved), row.resolved);
    EXPECT_EQ(target.drive, row.drive);
    EXPECT_EQ(target.systemFolder, row.system);
    EXPECT_FALSE(target.kernelFileSystem);
    EXPECT_EQ(target.IsSystemPath(), row.system != SystemFolder::None);
  }
}

TEST(PathClassifyOnLinux, ProcessMountTableKnowsTheRoot) {
  TempTree tree;
  ASSERT_TRUE(tree.Ok() && tree.Folder("F"));
  EXPECT_TRUE(IsDrive(u"/"));
  EXPECT_FALSE(IsDrive(tree.Text("F")));
  EXPECT_FALSE(IsRecycleBin(tree.Text("F")));
  EXPECT_FALSE(IsVolumeInfoFolder(tree.Text("F")));
  std::u16string name;
  EXPECT_FALSE(FirstFolderName(u"/", name));
}

}  // namespace
