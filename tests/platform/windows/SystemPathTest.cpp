// Paths on Windows: the absolute form taken as text, so every name stays exactly as listed, the
// "\\?\" form the file calls get, and the path shapes the program uses.
#include "platform/windows/SystemPath.h"

#include <gtest/gtest.h>

#include <string>

#include "fixtures/Fixtures.h"
#include "platform/Paths.h"
#include "platform/Utf.h"
#include "platform/windows/WideText.h"
#include "platform/windows/WinApi.h"

namespace {

// Turns UTF-16 text into bytes that failure messages can print.
std::string Narrow(const std::u16string& text) { return EncodeBytes(text); }

// Runs in another current folder for one scope.
class InFolder {
 public:
  // The old folder is read before the change. The destructor returns to it even when a failed
  // ASSERT leaves the test early, so later tests start from the same place.
  explicit InFolder(const std::u16string& folder) {
    std::u16string saved;
    CurrentFolder(saved);
    saved_ = saved;
    ok_ = SetCurrentDirectoryW(WideOf(folder).c_str()) != 0;
  }
  ~InFolder() { SetCurrentDirectoryW(WideOf(saved_).c_str()); }
  bool Ok() const { return ok_; }

 private:
  std::u16string saved_;
  bool ok_ = false;
};

TEST(SystemPathTest, AbsoluteFormsKeepEveryName) {
  struct Row {
    std::u16string path, full;
  };
  // Slashes become backslashes, repeated ones collapse, and ".." stops at the root: C:\..\..\a
  // gives C:\a. For a network path the root is server and share together. The drive letter keeps
  // its case.
  const Row rows[] = {
      {u"C:\\Music\\a.wv", u"C:\\Music\\a.wv"},
      {u"c:/Music//./x/../a.wv", u"c:\\Music\\a.wv"},
      {u"C:", u"C:\\"},
      {u"C:\\", u"C:\\"},
      {u"C:\\..\\..\\a", u"C:\\a"},
      {u"\\\\server\\share\\dir\\..\\f.wv", u"\\\\server\\share\\f.wv"},
      {u"\\\\server\\share", u"\\\\server\\share\\"},
      {u"\\\\?\\C:\\x\\y.", u"C:\\x\\y."},
      {u"\\\\?\\UNC\\server\\share\\z", u"\\\\server\\share\\z"},
      // Names Windows would otherwise change or take for devices stay what they are.
      {u"D:\\dir\\name. ", u"D:\\dir\\name. "},
      {u"D:\\dir\\CON", u"D:\\dir\\CON"},
      {u"D:\\dir\\a\xD800z.wv", u"D:\\dir\\a\xD800z.wv"},
  };
  for (const Row& row : rows) {
    std::u16string full;
    ASSERT_TRUE(FullPathText(row.path, full)) << Narrow(row.path);
    EXPECT_EQ(full, row.full) << Narrow(row.path);
  }
  // Refused are the empty path, an embedded null, and network paths that name a server but no
  // share.
  for (const std::u16string& bad :
       {std::u16string(), std::u16string(u"a\0b", 3), std::u16string(u"\\\\server"),
        std::u16string(u"\\\\server\\")}) {
    std::u16string full;
    EXPECT_FALSE(FullPathText(bad, full)) << Narrow(bad);
  }
}

TEST(SystemPathTest, RelativeFormsStartFromTheCurrentFolder) {
  fixtures::TempDir dir;
  const std::u16string root = DecodeBytes(dir.path());
  std::u16string here;
  // The root goes through FullPathText first, so that the later comparisons start from the same
  // spelling the function produces.
  ASSERT_TRUE(FullPathText(root, here));
  // Declared after dir and so destroyed before it: Windows does not remove a folder while it is
  // the current folder of a process.
  InFolder in(here);
  ASSERT_TRUE(in.Ok());
  std::u16string full;
  ASSERT_TRUE(FullPathText(u"sub\\a.wv", full));
  EXPECT_EQ(full, here + u"\\sub\\a.wv");
  ASSERT_TRUE(FullPathText(u".", full));
  EXPECT_EQ(full, here);
  ASSERT_TRUE(FullPathText(u"\\top", full));
  // The first two characters are the drive letter and colon, so this test needs its temporary
  // folder on a lettered drive.
  EXPECT_EQ(full, here.substr(0, 2) + u"\\top");  // the current drive's root
  ASSERT_TRUE(FullPathText(here.substr(0, 2) + u"rel", full));
  EXPECT_EQ(full, here + u"\\rel");  // the drive's own current folder
}

TEST(SystemPathTest, TheFileCallsGetTheVerbatimForm) {
  struct Row {
    std::u16string path;
    std::wstring system;
  };
  // An ordinary path is made absolute and then prefixed; a network path swaps its two leading
  // backslashes for the UNC form. In the fourth row even ".." is kept, since in verbatim form it
  // is not resolved. Device paths pass unchanged.
  const Row rows[] = {
      {u"C:\\a\\b.wv", L"\\\\?\\C:\\a\\b.wv"},
      {u"C:", L"\\\\?\\C:\\"},
      {u"\\\\srv\\sh\\a", L"\\\\?\\UNC\\srv\\sh\\a"},
      {u"\\\\?\\C:\\x\\..", L"\\\\?\\C:\\x\\.."},  // given in that form: taken as it is
      {u"\\\\.\\pipe\\x", L"\\\\.\\pipe\\x"},
  };
  for (const Row& row : rows) {
    std::wstring system;
    ASSERT_TRUE(SystemPath(row.path, system)) << Narrow(row.path);
    EXPECT_EQ(system, row.system) << Narrow(row.path);
  }
  EXPECT_EQ(WithoutVerbatimPrefix(u"\\\\?\\UNC\\a\\b"), u"\\\\a\\b");
}

TEST(SystemPathTest, PathShapes) {
  EXPECT_EQ(PathSeparator(), u'\\');
  EXPECT_TRUE(IsPathSeparator(u'\\'));
  EXPECT_TRUE(IsPathSeparator(u'/'));
  // JoinPath adds a separator only where the folder does not end in one. "C:" needs it too:
  // without it, C:BadFiles.txt would mean the current folder of that drive.
  EXPECT_EQ(JoinPath(u"C:", u"BadFiles.txt"), u"C:\\BadFiles.txt");
  EXPECT_EQ(JoinPath(u"C:\\", u"a.wv"), u"C:\\a.wv");
  EXPECT_EQ(JoinPath(u"C:\\Music", u"a.wv"), u"C:\\Music\\a.wv");
  struct Row {
    std::u16string path, folder, name;
  };
  // ParentFolder drops the separator before the name, except where the separator is all there is.
  // So C:\a.wv splits into C: and a.wv, which JoinPath puts together again. Separators inside the
  // folder stay as written.
  const Row rows[] = {
      {u"", u"", u""},
      {u"a.wv", u"", u"a.wv"},
      {u"\\a.wv", u"\\", u"a.wv"},
      {u"C:\\a.wv", u"C:", u"a.wv"},
      {u"C:\\Music\\a.wv", u"C:\\Music", u"a.wv"},
      {u"C:\\Music\\", u"C:\\Music", u""},
      {u"C:/Music/a.wv", u"C:/Music", u"a.wv"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ParentFolder(row.path), row.folder) << Narrow(row.path);
    EXPECT_EQ(ItemName(row.path), row.name) << Narrow(row.path);
  }
  std::u16string clean;
  // A relative path is refused here rather than completed from the current folder, as FullPathText
  // does.
  EXPECT_FALSE(CleanAbsolutePath(u"Music\\a.wv", clean));
  ASSERT_TRUE(CleanAbsolutePath(u"C:\\Music\\.\\x\\..\\a.wv", clean));
  EXPECT_EQ(clean, u"C:\\Music\\a.wv");
  // The two lengths lie on either side of the Windows limit of about 32767 characters, not of
  // MAX_PATH.
  EXPECT_TRUE(PathFitsSystem(std::u16string(20000, u'a')));
  EXPECT_FALSE(PathFitsSystem(std::u16string(40000, u'a')));
}

TEST(SystemPathTest, TemporaryFolderWithoutItsTrailingSeparator) {
  wchar_t buffer[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
  ASSERT_GT(n, 1u);
  // GetTempPathW returns the length without the terminating null, and its path ends in a
  // backslash, so n - 1 cuts just that separator.
  EXPECT_EQ(TemporaryFolder(), TextOf(std::wstring_view(buffer, n - 1)));
}

TEST(SystemPathTest, ListLinesNameFilesExactly) {
  // UTF-8, and a lone surrogate (possible in a Windows name) in its three-byte form.
  EXPECT_EQ(PathBytes(u"C:\\caf\u00e9\\\U0001F3B5.wv"), "C:\\caf\xC3\xA9\\\xF0\x9F\x8E\xB5.wv");
  // The z between the halves keeps them from forming a pair, so each is encoded alone: D800 as ED
  // A0 80 and DC80 as ED B2 80.
  EXPECT_EQ(PathBytes(u"a\xD800z\xDC80"), "a\xED\xA0\x80z\xED\xB2\x80");
}

}  // namespace
