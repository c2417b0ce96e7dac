// What a path names and which folders are never searched, on a made-up tree and made-up drives,
// the same on every system.
#include "discovery/PathClassify.h"

#include <gtest/gtest.h>

#include <string>

#include "discovery/FakeTree.h"
#include "platform/Utf.h"

namespace {

// Turns program text into bytes for the failure messages.
std::string Bytes(std::u16string_view text) { return EncodeBytes(text); }

// A path written the Linux way ("/a//b/") in the system's shape: the tree's root for the leading
// "/", the system's separator for every other.
std::u16string P(std::u16string_view linuxShaped) {
  // Must come first, because front() below is undefined on an empty view.
  if (linuxShaped.empty()) return {};
  std::u16string path(linuxShaped);
  for (char16_t& unit : path) {
    if (unit == u'/') unit = PathSeparator();
  }
  // Root() brings its own leading part, so the first separator is dropped: "/a/b" becomes Root()
  // followed by "a", a separator and "b". A relative path gets no root.
  return linuxShaped.front() == u'/' ? FakeTree::Root() + path.substr(1) : path;
}

// Links count as what they lead to, so a link to a file exists and a link to a folder does not. A
// trailing separator asks for a folder, which makes "/F/a.wv/" fail although the file is there.
TEST(PathClassify, ExistingFileIsAnythingThereButAFolder) {
  FakeTree tree;
  tree.File(u"F/a.wv");
  tree.Folder(u"G");
  tree.Link(u"file-link", u"F/a.wv");
  tree.Link(u"folder-link", u"G");
  tree.Link(u"dead-link", u"nowhere");
  // This link names itself; following it has to end in a plain false.
  tree.Link(u"loop", u"loop");
  tree.Other(u"pipe", u"named pipe, not a file");
  const struct {
    std::u16string path;
    bool exists;
  } rows[] = {
      {P(u"/F/a.wv"), true},
      {P(u"/file-link"), true},
      {P(u"/pipe"), true},
      {P(u"/G"), false},
      {P(u"/folder-link"), false},
      {P(u"/dead-link"), false},
      {P(u"/loop"), false},
      {P(u"/missing"), false},
      {P(u"/F/a.wv/"), false},
      {P(u"/F/a.wv") + u'\0' + u"x", false},  // never cut at the NUL
      {u"", false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(IsExistingFile(row.path, tree), row.exists) << Bytes(row.path);
  }
}

// Drives: the root, /home, a disk whose name has a space in it, a stick and a card inside it.
const FakeDrives& FedDrives() {
  // Built once and shared by the tests through a const reference. The stick's path is the
  // beginning of the card's, so a lookup must prefer the longest root that holds the path.
  static const FakeDrives drives({FakeTree::Root(), P(u"/home"), P(u"/qbtest/My Disk"),
                                  P(u"/qbtest/usb"), P(u"/qbtest/usb/card")});
  return drives;
}

// The name counts only directly below the drive's root: RECYCLER on the stick is a bin,
// Music/RECYCLER is not. Case is folded for A to Z alone, so an accented letter breaks the match.
// After ".Trash-" there must be digits to the end: "-1000" passes, while an empty rest or "10a"
// does not.
TEST(PathClassify, SystemFoldersAreJudgedByTheFirstFolderBelowTheirDrivesRoot) {
  // Left empty on purpose: none of the paths exist, so each is judged by its text.
  const FakeTree tree;
  enum Kind { None, Recycle, VolumeInfo };
  const struct {
    std::u16string path;
    Kind kind;
  } rows[] = {
      {P(u"/qbtest/usb/RECYCLER"), Recycle},
      {P(u"/qbtest/usb/recycler/S-1-5-21"), Recycle},
      {P(u"/qbtest/usb/Recycled"), Recycle},
      {P(u"/qbtest/usb/$Recycle.Bin"), Recycle},
      {P(u"/qbtest/usb/.Trash"), Recycle},
      {P(u"/qbtest/usb/.Trash-1000/files"), Recycle},
      {P(u"/qbtest/usb/.TRASH-0"), Recycle},
      {P(u"/qbtest/usb/.Trash-"), None},
      {P(u"/qbtest/usb/.Trash-10a"), None},
      {P(u"/qbtest/usb/.Trashcan"), None},
      {P(u"/qbtest/usb/Music/RECYCLER"), None},
      {P(u"/qbtest/usb/RECYCLER.old"), None},
      {P(u"/qbtest/usb/R\u00c9CYCLED"), None},
      {P(u"/qbtest/usb/System Volume Information"), VolumeInfo},
      {P(u"/qbtest/usb/system volume information/IndexerVolumeGuid"), VolumeInfo},
      {P(u"/qbtest/usb/LOST+FOUND"), VolumeInfo},
      {P(u"/qbtest/usb/Music/lost+found"), None},
      {P(u"/qbtest/My Disk/$RECYCLE.BIN"), Recycle},
      {P(u"/qbtest/My Disk"), None},  // a drive is no system folder
      {P(u"/qbtest/My/RECYCLER"), None},
      {P(u"/qbtest/usb/card/.Trash-1000"), Recycle},  // a drive inside a drive: below the card
      {P(u"/qbtest/usb/card"), None},
      {P(u"/qbtest/usb/cardx/RECYCLER"), None},
      {P(u"/qbtest/RECYCLER"), None},  // below the root: first folder is qbtest
      {P(u"/RECYCLER"), Recycle},
      {P(u"/lost+found"), VolumeInfo},
      {P(u"/home/.Trash"), Recycle},
      {P(u"/home/u/.Trash"), None},
      {P(u"/qbtest/usb/Music/../RECYCLER/x"), Recycle},  // text resolution of a missing path
      {P(u"/qbtest/usb/./$RECYCLE.BIN"), Recycle},
      {P(u"/"), None},
      {u"", None},
  };
  for (const auto& row : rows) {
    // Both questions are put to every row, so a recycle bin must not pass as a volume information
    // folder, nor the other way round.
    EXPECT_EQ(IsRecycleBin(row.path, FedDrives(), tree), row.kind == Recycle) << Bytes(row.path);
    EXPECT_EQ(IsVolumeInfoFolder(row.path, FedDrives(), tree), row.kind == VolumeInfo)
        << Bytes(row.path);
  }
}

// Works on the path's text and the drive table, with no tree to ask. For "/home/u/Music" the drive
// is /home and the name is "u"; for "/var/log" only the root holds the path, so the name is "var".
TEST(PathClassify, FirstFolderNameIsTheComponentBelowTheDrivesRoot) {
  const struct {
    std::u16string path;
    bool found;
    std::u16string name;
  } rows[] = {
      {P(u"/qbtest/usb/Music/Album"), true, u"Music"},
      {P(u"/qbtest/usb/card/Photos"), true, u"Photos"},
      {P(u"/qbtest/My Disk/x"), true, u"x"},
      {P(u"/home/u/Music"), true, u"u"},
      {P(u"/var/log"), true, u"var"},
      {P(u"/qbtest/usb//Music/"), true, u"Music"},
      {P(u"/qbtest/usb/\xdcff\xdcfe/x"), true, u"\xdcff\xdcfe"},
      {P(u"/qbtest/usb"), false, u""},
      {P(u"/"), false, u""},
      {P(u"relative/path"), false, u""},
      {u"", false, u""},
  };
  for (const auto& row : rows) {
    // A marker that shows whether the output was touched: when no name is found, the caller's text
    // must stay as it was.
    std::u16string name = u"unchanged";
    EXPECT_EQ(FirstFolderName(row.path, name, FedDrives()), row.found) << Bytes(row.path);
    EXPECT_EQ(name, row.found ? row.name : u"unchanged") << Bytes(row.path);
  }
}

// A drive must equal a root of the table, not merely lie below one. A trailing separator makes no
// difference, and "card/.." resolves to the stick, itself a root.
TEST(PathClassify, DriveIsARootOfTheTable) {
  const FakeTree tree;
  const struct {
    std::u16string path;
    bool drive;
  } rows[] = {
      {P(u"/"), true},
      {P(u"/home"), true},
      {P(u"/qbtest/usb"), true},
      {P(u"/qbtest/usb/"), true},
      {P(u"/qbtest/usb/card"), true},
      {P(u"/qbtest/My Disk"), true},
      {P(u"/qbtest/My"), false},
      {P(u"/qbtest"), false},
      {P(u"/qbtest/usb/Music"), false},
      {P(u"/qbtest/usb/card/.."), true},
      {u"", false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(IsDrive(row.path, FedDrives(), tree), row.drive) << Bytes(row.path);
  }
}

// A drive Vol with a recycle bin and a file in Vol/Music, links to the bin and to the drive, a
// folder on the kernel's own file system, and Vol/Music as the current folder.
class PathClassifyOnAVolume : public ::testing::Test {
 protected:
  // The second list holds the device numbers that count as the kernel's own; 7 is the number given
  // to R/kernel below.
  PathClassifyOnAVolume() : drives({FakeTree::Root(), P(u"/R/Vol"), P(u"/R/kernel")}, {7}) {
    tree.Folder(u"R/Vol/$RECYCLE.BIN/S-1");
    tree.File(u"R/Vol/Music/a.wv");
    // Link texts are relative to the folder holding the link, so from R this leads to
    // R/Vol/$RECYCLE.BIN.
    tree.Link(u"R/bin-link", u"Vol/$RECYCLE.BIN");
    tree.Link(u"R/vol-link", u"Vol");
    tree.Folder(u"R/kernel");
    tree.Device(u"R/kernel", 7);
    tree.Folder(u"R/kernel/self");
    tree.Link(u"R/kernel-link", u"kernel/self");
    // From here ".." is the drive Vol and "." is a plain folder on it, which the relative paths in
    // the tests rely on.
    tree.SetCurrentFolder(u"R/Vol/Music");
  }

  FakeTree tree;
  FakeDrives drives;
};

TEST_F(PathClassifyOnAVolume, LinksAndRelativePathsAreJudgedWhereTheyLead) {
  // By its text this path lies below the root in R and would be no bin; only following the link
  // shows it is inside Vol's.
  EXPECT_TRUE(IsRecycleBin(P(u"/R/bin-link/S-1"), drives, tree));
  EXPECT_TRUE(IsRecycleBin(P(u"../$RECYCLE.BIN"), drives, tree));
  EXPECT_FALSE(IsRecycleBin(u".", drives, tree));
  EXPECT_TRUE(IsDrive(P(u"/R/vol-link"), drives, tree));
  EXPECT_TRUE(IsDrive(u"..", drives, tree));
  EXPECT_FALSE(IsDrive(u".", drives, tree));
  EXPECT_TRUE(IsInKernelFileSystem(P(u"/R/kernel-link"), drives, tree));
  EXPECT_FALSE(IsInKernelFileSystem(P(u"/R/vol-link"), drives, tree));
  // With nothing at the path there is no device to compare, so the answer is false.
  EXPECT_FALSE(IsInKernelFileSystem(P(u"/R/missing"), drives, tree));
}

// One call to ResolveTarget fills every field, and the rows check that they agree with each other.
// The drive, system folder and kernel answers follow the resolved form: vol-link keeps its own
// name in absolute, yet counts as a drive because it leads to Vol.
TEST_F(PathClassifyOnAVolume, ATargetIsLookedAtOnceWithBothAbsoluteForms) {
  const std::u16string sep(1, PathSeparator());
  const struct {
    std::u16string typed;
    bool valid;
    // The typed text without its trailing separator: "./" becomes "." and "/R/vol-link/" loses its
    // last unit.
    std::u16string cleaned;
    bool folder;
    std::u16string absolute;  // as text, links kept
    std::u16string resolved;  // links resolved
    bool drive;
    SystemFolder system;
    bool kernel;
  } rows[] = {
      {u"." + sep, true, u".", true, P(u"/R/Vol/Music"), P(u"/R/Vol/Music"), false,
       SystemFolder::None, false},
      {u"a.wv", true, u"a.wv", false, P(u"/R/Vol/Music/a.wv"), P(u"/R/Vol/Music/a.wv"), false,
       SystemFolder::None, false},
      {u"..", true, u"..", true, P(u"/R/Vol"), P(u"/R/Vol"), true, SystemFolder::None, false},
      {P(u"/R/vol-link/"), true, P(u"/R/vol-link"), true, P(u"/R/vol-link"), P(u"/R/Vol"), true,
       SystemFolder::None, false},
      {P(u"/R/bin-link/S-1"), true, P(u"/R/bin-link/S-1"), true, P(u"/R/bin-link/S-1"),
       P(u"/R/Vol/$RECYCLE.BIN/S-1"), false, SystemFolder::RecycleBin, false},
      {P(u"/R/kernel-link"), true, P(u"/R/kernel-link"), true, P(u"/R/kernel-link"),
       P(u"/R/kernel/self"), false, SystemFolder::None, true},
      {u"missing.wv", false, u"missing.wv", false, u"", u"", false, SystemFolder::None, false},
      {u"", false, u"", false, u"", u"", false, SystemFolder::None, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(Bytes(row.typed));
    Target target;
    // Old content that a failed call must clear, so that a reused Target never keeps an earlier
    // path.
    target.absolute = u"stale";
    EXPECT_EQ(ResolveTarget(row.typed, target, drives, tree), row.valid);
    // Checked before the valid test because the cleaned text is set on failure too.
    EXPECT_EQ(target.typed, row.cleaned);
    if (!row.valid) {
      EXPECT_TRUE(target.absolute.empty());
      continue;
    }
    EXPECT_EQ(target.folder, row.folder);
    EXPECT_EQ(target.absolute, row.absolute);
    EXPECT_EQ(target.resolved, row.resolved);
    EXPECT_EQ(target.drive, row.drive);
    EXPECT_EQ(target.systemFolder, row.system);
    EXPECT_EQ(target.kernelFileSystem, row.kernel);
    // Either reason is enough: kernel-link has no system folder but is still a system path.
    EXPECT_EQ(target.IsSystemPath(), row.system != SystemFolder::None || row.kernel);
  }
}

}  // namespace
