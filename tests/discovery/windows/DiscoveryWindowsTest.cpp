// Discovery on Windows: drive letters, the argument's clean-up, recycle bins and volume
// information below a drive's root, the fallback list in the user's Temp folder, and the search
// order with '\' between names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "discovery/FallbackPath.h"
#include "discovery/FileFinder.h"
#include "discovery/PathClassify.h"
#include "fixtures/Fixtures.h"
#include "platform/Paths.h"
#include "platform/Utf.h"
#include "platform/windows/Drives.h"
#include "platform/windows/SystemPath.h"
#include "platform/windows/WideText.h"
#include "platform/windows/WinApi.h"

namespace {

// Checks the text rules first, on paths that need not exist: cleaning an argument, recognising
// drives and spotting system folders below a drive's root. It then works on real files, for the
// free name of the fallback list and for the order of a search. DriveLetters is passed in wherever
// a path must be judged against its drive. TempFolderScope points TMP at the test's own folder for
// as long as it lives, so FallbackBadListPath looks there.
std::string Narrow(const std::u16string& text) { return EncodeBytes(text); }

TEST(DiscoveryWindowsTest, TheArgumentIsCleanedUp) {
  struct Row {
    std::u16string given, cleaned;
  };
  const Row rows[] = {
      {u"D:\\Music\"", u"D:\\Music"},  // a stray quote from cmd's quoting of "D:\Music\"
      {u"D:\\Music\\", u"D:\\Music"},
      {u"D:\\Music\\\\", u"D:\\Music\\"},  // one separator only
      {u"C:\\", u"C:"},
      {u"C:/", u"C:"},
      {u"\\", u"\\"},  // the current drive's root stays a path
      {u"a<b>c|d*e?f\r\ng", u"abcdefg"},
      {u"\\\\?\\C:\\Music", u"\\\\?\\C:\\Music"},
      {u"", u""},
      {u"\"\"", u""},
  };
  for (const Row& row : rows) {
    // NormalisePath edits in place, so it gets a copy and the message can still show what was
    // given.
    std::u16string path = row.given;
    NormalisePath(path);
    EXPECT_EQ(path, row.cleaned) << Narrow(row.given);
  }
}

TEST(DiscoveryWindowsTest, DrivesAreTheLetters) {
  const DriveLetters drives;
  EXPECT_TRUE(IsDrive(u"C:", drives));
  EXPECT_TRUE(IsDrive(u"c:\\", drives));
  EXPECT_TRUE(IsDrive(u"Z:/", drives));
  EXPECT_FALSE(IsDrive(u"C:\\Music", drives));
  EXPECT_FALSE(IsDrive(u"\\\\server\\share", drives));
  // The root comes back in one form whatever was typed: upper-case letter, colon and backslash.
  EXPECT_EQ(drives.RootOf(u"d:\\Music\\a.wv"), u"D:\\");
  // A network share has no letter and so an empty root; the rules for system folders then find
  // nothing to apply to.
  EXPECT_EQ(drives.RootOf(u"\\\\server\\share\\x"), u"");
}

TEST(DiscoveryWindowsTest, SystemFoldersDirectlyBelowADrivesRoot) {
  const DriveLetters drives;
  struct Row {
    std::u16string path;
    bool recycle, volumeInfo;
  };
  // The name must match as a whole, in any letter case, and stand first after the root. Whatever
  // lies below such a folder counts as well, but "System Volume Information.old" and a RECYCLER
  // inside Music do not.
  const Row rows[] = {
      {u"C:\\RECYCLER", true, false},
      {u"c:\\recycler\\S-1-5-21", true, false},
      {u"E:\\$Recycle.Bin", true, false},
      {u"F:\\RECYCLED\\x\\y.wv", true, false},
      {u"C:\\Music\\RECYCLER", false, false},
      {u"D:\\System Volume Information", false, true},
      {u"D:\\system volume information\\x", false, true},
      {u"D:\\System Volume Information.old", false, false},
      {u"\\\\server\\share\\RECYCLER", false, false},
      {u"C:", false, false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(IsRecycleBin(row.path, drives), row.recycle) << Narrow(row.path);
    EXPECT_EQ(IsVolumeInfoFolder(row.path, drives), row.volumeInfo) << Narrow(row.path);
  }
  std::u16string name;
  ASSERT_TRUE(FirstFolderName(u"C:\\Music\\Rock\\a.wv", name, drives));
  EXPECT_EQ(name, u"Music");
  // A bare root has no folder to name, so the call reports false.
  EXPECT_FALSE(FirstFolderName(u"C:\\", name, drives));
}

// The user's Temp folder is what TMP names, as GetTempPathW reads it.
class TempFolderScope {
 public:
  explicit TempFolderScope(const std::u16string& folder) {
    wchar_t old[MAX_PATH + 1];
    const DWORD n = GetEnvironmentVariableW(L"TMP", old, MAX_PATH + 1);
    // The call returns the length without the closing zero when the value fits, the needed size
    // when it does not, and 0 when there is none. Only a length from 1 to MAX_PATH therefore means
    // that old was filled.
    had_ = n > 0 && n <= MAX_PATH;
    if (had_) old_ = old;
    SetEnvironmentVariableW(L"TMP", WideOf(folder).c_str());
  }
  // A null value removes the variable, so a TMP that was unset before is unset again afterwards.
  ~TempFolderScope() { SetEnvironmentVariableW(L"TMP", had_ ? old_.c_str() : nullptr); }

 private:
  bool had_ = false;
  std::wstring old_;
};

TEST(DiscoveryWindowsTest, TheFallbackListGoesToTheTempFolderUnderAFreeName) {
  fixtures::TempDir dir;
  std::u16string temp;
  // The full form is needed because the results below are compared as text.
  ASSERT_TRUE(FullPathText(DecodeBytes(dir.path()), temp));
  // Handed over with its closing backslash; the expected paths show that exactly one separator
  // ends up before the name.
  TempFolderScope scope(temp + u"\\");
  EXPECT_EQ(FallbackBadListPath(), temp + u"\\TEMP_BadFiles.txt");
  // Taking the plain name and -0 pushes the next free one to -1, which shows that numbering starts
  // at 0.
  for (const char* name : {"TEMP_BadFiles.txt", "TEMP_BadFiles-0.txt"}) {
    std::string error;
    ASSERT_TRUE(fixtures::WriteFile(dir.path() + "\\" + name, "earlier list", &error)) << error;
  }
  EXPECT_EQ(FallbackBadListPath(), temp + u"\\TEMP_BadFiles-1.txt");
  // Windows names ignore letter case: another case of the name takes it too.
  std::string error;
  ASSERT_TRUE(fixtures::WriteFile(dir.path() + "\\temp_badfiles-1.TXT", "x", &error)) << error;
  EXPECT_EQ(FallbackBadListPath(), temp + u"\\TEMP_BadFiles-2.txt");
}

TEST(DiscoveryWindowsTest, SearchOrderAndNames) {
  fixtures::TempDir dir;
  std::string error;
  // Near misses are mixed in: song.wvc has a longer extension, wv has no dot, and album.wv matches
  // the pattern but is a folder, so its content is found and it is not listed itself.
  for (const char* file : {"b.wv", "A.WV", "Sub1\\x.wv", "Sub2\\y.wv", "_x.wv", "song.wvc", "wv",
                           "album.wv\\inside.wv"}) {
    const std::string path = dir.path() + "\\" + file;
    // The parent must exist before the file is written; for "b.wv" that is the temporary folder
    // itself.
    ASSERT_TRUE(fixtures::MakeDirs(path.substr(0, path.rfind('\\')), &error)) << error;
    ASSERT_TRUE(fixtures::WriteFile(path, "x", &error)) << error;
  }
  const std::u16string root = DecodeBytes(dir.path());
  FileFinder finder;
  // Letter case does not separate names, so A.WV precedes b.wv. The underscore (0x5F) sorts before
  // a lower-case 'a' (0x61), which puts _x.wv ahead of both.
  finder.Search(SortByName, false, root, u"*.wv");
  std::vector<std::u16string> paths;
  for (uint32_t i = 0; i < finder.Count(); ++i) paths.emplace_back(finder.PathAt(i));
  // Each folder's sub-folders first, as the listing yields them; then its own files by name.
  const std::vector<std::u16string> expected = {root + u"\\album.wv\\inside.wv",
                                                root + u"\\Sub1\\x.wv",
                                                root + u"\\Sub2\\y.wv",
                                                root + u"\\_x.wv",
                                                root + u"\\A.WV",
                                                root + u"\\b.wv"};
  // A wrong count does not stop the test, so the loop still shows where the lists part; it ends at
  // the shorter one to stay in range.
  EXPECT_EQ(paths.size(), expected.size());
  for (size_t i = 0; i < paths.size() && i < expected.size(); ++i) {
    EXPECT_EQ(paths[i], expected[i]) << i;
  }
}

}  // namespace
