// The file system on Windows as the search and the checks see it: listings with every name as
// it is stored (lone surrogates, trailing dots, device names, paths past 260 characters), what a
// path names, and the streams of the audio files and the bad-file list.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "fixtures/Fixtures.h"
#include "platform/FileListing.h"
#include "platform/FileStream.h"
#include "platform/Paths.h"
#include "platform/Utf.h"
#include "platform/windows/ErrorText.h"
#include "platform/windows/SystemPath.h"
#include "platform/windows/WinApi.h"

namespace {

// Gives each test its own temporary folder. The helpers take paths relative to it, and the tests
// use Path() to hand absolute ones to the functions under test.
class FileSystemTest : public testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no test works on paths built from an
  // empty root.
  void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }

  std::u16string Path(const std::u16string& relative) const {
    return JoinPath(DecodeBytes(dir_.path()), relative);
  }
  // Made with the Windows calls themselves, so the names are exactly these.
  bool MakeFile(const std::u16string& relative, const std::string& content = "data") const {
    std::wstring system;
    if (!SystemPath(Path(relative), system)) return false;
    // CREATE_ALWAYS empties a file that already exists, and share mode 0 keeps others from opening
    // it until the handle is closed.
    HANDLE file = CreateFileW(system.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    // A short write counts as failure too, because the tests rely on exact sizes.
    const bool ok =
        WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
        written == content.size();
    CloseHandle(file);
    return ok;
  }
  bool MakeFolder(const std::u16string& relative) const {
    std::wstring system;
    return SystemPath(Path(relative), system) && CreateDirectoryW(system.c_str(), nullptr);
  }
  // Returns a set, so the order of the listing does not matter, but a name listed twice would go
  // unnoticed. A failed listing is reported without stopping the test.
  std::set<std::u16string> Names(const std::u16string& relative) const {
    std::set<std::u16string> names;
    SystemListing listing(Path(relative));
    EXPECT_TRUE(listing.Ok());
    ListingRecord record;
    while (listing.Next(record)) names.insert(record.name);
    return names;
  }

  fixtures::TempDir dir_;
};

TEST_F(FileSystemTest, ListingsGiveNamesAsStoredAndWhatEachItemIs) {
  // Ordinary Windows path handling would strip the trailing dot and can take CON.wv and aux for
  // devices. They are created here only because SystemPath gives a form that skips this handling.
  const std::u16string files[] = {u"a.wv", u"name ending in a dot.", u"CON.wv", u"aux",
                                  u"caf\u00e9 \U0001F3B5.wv"};
  for (const auto& name : files) ASSERT_TRUE(MakeFile(name, "12345")) << EncodeBytes(name);
  ASSERT_TRUE(MakeFolder(u"album.wv"));
  SystemListing listing(Path(u""));
  ASSERT_TRUE(listing.Ok());
  std::set<std::u16string> seen;
  ListingRecord record;
  while (listing.Next(record)) {
    seen.insert(record.name);
    EXPECT_FALSE(record.isLink);
    // The folder carries the same ending as the audio files, so its kind cannot come from its
    // name. Size and time are not checked for it.
    if (record.name == u"album.wv") {
      EXPECT_EQ(record.kind, ItemKind::Folder);
      continue;
    }
    EXPECT_EQ(record.kind, ItemKind::File) << EncodeBytes(record.name);
    EXPECT_TRUE(listing.Describe(record));
    // The five bytes of "12345", checked once Describe has succeeded for the record.
    EXPECT_EQ(record.size, 5);
    EXPECT_GT(record.created, 116444736000000000u);  // after 1970, in file-time units
    // Each listed name leads back to its file.
    EXPECT_EQ(ItemKindOf(Path(record.name)), ItemKind::File) << EncodeBytes(record.name);
  }
  std::set<std::u16string> expected(std::begin(files), std::end(files));
  expected.insert(u"album.wv");
  // Comparing whole sets also catches extra entries, such as "." and "..".
  EXPECT_EQ(seen, expected);
}

TEST_F(FileSystemTest, ANameWithALoneSurrogateIsKeptWhole) {
  const std::u16string name = u"lone \xD800 half.wv";
  if (!MakeFile(name)) GTEST_SKIP() << "this file system stores no such name";
  EXPECT_EQ(Names(u""), std::set<std::u16string>{name});
  // Listing the name is not enough: the same name must also open the file.
  std::FILE* file = OpenRegularFile(Path(name), FileAccess::Read);
  ASSERT_NE(file, nullptr);
  std::fclose(file);
}

TEST_F(FileSystemTest, WhatAPathNames) {
  ASSERT_TRUE(MakeFile(u"f.wv"));
  ASSERT_TRUE(MakeFolder(u"d"));
  EXPECT_EQ(ItemKindOf(Path(u"f.wv")), ItemKind::File);
  EXPECT_EQ(ItemKindOf(Path(u"F.WV")), ItemKindOf(Path(u"f.wv")));  // as the disk compares names
  EXPECT_EQ(ItemKindOf(Path(u"d")), ItemKind::Folder);
  EXPECT_EQ(ItemKindOf(Path(u"missing")), ItemKind::Missing);
  // ItemExists holds for folders as well as files.
  EXPECT_TRUE(ItemExists(Path(u"d")));
  EXPECT_FALSE(ItemExists(Path(u"missing")));
  EXPECT_FALSE(IsSymbolicLink(Path(u"f.wv")));
  EXPECT_EQ(ItemKindOf(u""), ItemKind::Missing);
}

TEST_F(FileSystemTest, PathsPastTwoHundredSixtyCharacters) {
  std::u16string deep;
  // CreateDirectoryW makes one level at a time, so every level is created in turn. Twelve names of
  // 30 characters and 11 separators give 371, and "\deep.wv" makes 379. The temporary folder in
  // front takes the full path past 380.
  for (int i = 0; i < 12; ++i) {
    deep = JoinPath(deep.empty() ? u"" : deep, std::u16string(30, static_cast<char16_t>(u'a' + i)));
    // Joining to an empty folder may put a separator in front; it is removed so that deep stays
    // relative to the temporary folder.
    if (deep.front() == u'\\') deep.erase(0, 1);
    ASSERT_TRUE(MakeFolder(deep));
  }
  const std::u16string file = JoinPath(deep, u"deep.wv");
  ASSERT_TRUE(MakeFile(file, "xyz"));
  ASSERT_GT(Path(file).size(), 380u);
  EXPECT_EQ(ItemKindOf(Path(file)), ItemKind::File);
  EXPECT_EQ(Names(deep), std::set<std::u16string>{u"deep.wv"});
  std::FILE* stream = OpenRegularFile(Path(file), FileAccess::Read);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(StreamFileSize(stream), 3);
  std::fclose(stream);
  // Removal has to manage the long path as well, and the next line confirms that the file has
  // really gone.
  EXPECT_TRUE(RemoveFile(Path(file)));
  EXPECT_EQ(ItemKindOf(Path(file)), ItemKind::Missing);
}

TEST_F(FileSystemTest, AFolderHasOneIdentityWhateverThePath) {
  ASSERT_TRUE(MakeFolder(u"one"));
  ASSERT_TRUE(MakeFolder(u"two"));
  // All three listings are open together, so the identities are compared while each folder is
  // still held by its listing.
  SystemListing direct(Path(u"one"));
  SystemListing roundabout(Path(u"two\\..\\one"));
  SystemListing other(Path(u"two"));
  ASSERT_TRUE(direct.Ok() && roundabout.Ok() && other.Ok());
  EXPECT_EQ(direct.Id(), roundabout.Id());
  EXPECT_FALSE(direct.Id() == other.Id());
  // An empty folder lists nothing at all, not even "." or "..".
  EXPECT_TRUE(Names(u"one").empty());
  EXPECT_FALSE(SystemListing(Path(u"missing")).Ok());
  ASSERT_TRUE(MakeFile(u"file"));
  // A path to an existing file is no folder, so listing it fails just as for a missing one.
  EXPECT_FALSE(SystemListing(Path(u"file")).Ok());
}

TEST_F(FileSystemTest, StreamsOpenRegularFilesOnly) {
  ASSERT_TRUE(MakeFolder(u"folder"));
  ASSERT_TRUE(MakeFile(u"old.txt", "old content"));
  EXPECT_EQ(OpenRegularFile(Path(u"folder"), FileAccess::Read), nullptr);
  EXPECT_EQ(OpenRegularFile(Path(u"folder"), FileAccess::CreateOrEmpty), nullptr);
  EXPECT_EQ(OpenRegularFile(Path(u"missing"), FileAccess::Read), nullptr);
  // CreateNew refuses a name already taken. The CreateOrEmpty call below accepts the same name and
  // discards the old content.
  EXPECT_EQ(OpenRegularFile(Path(u"old.txt"), FileAccess::CreateNew), nullptr);

  std::FILE* emptied = OpenRegularFile(Path(u"old.txt"), FileAccess::CreateOrEmpty);
  ASSERT_NE(emptied, nullptr);
  EXPECT_EQ(StreamFileSize(emptied), 0);
  ASSERT_EQ(std::fwrite("new\r\n", 1, 5, emptied), 5u);
  EXPECT_TRUE(CommitToDisk(emptied));
  // Exactly the five bytes written: a text-mode stream would turn \n into \r\n and make it six.
  EXPECT_EQ(StreamFileSize(emptied), 5);
  std::fclose(emptied);

  std::FILE* fresh = OpenRegularFile(Path(u"fresh.txt"), FileAccess::CreateNew);
  ASSERT_NE(fresh, nullptr);
  std::fclose(fresh);
  EXPECT_EQ(ItemKindOf(Path(u"fresh.txt")), ItemKind::File);
  EXPECT_TRUE(RemoveFile(Path(u"fresh.txt")));
  // The second removal fails because the file is already gone; a missing file does not count as
  // removed.
  EXPECT_FALSE(RemoveFile(Path(u"fresh.txt")));
}

TEST_F(FileSystemTest, StreamOffsetsPastFourGibibytes) {
  std::FILE* file = OpenRegularFile(Path(u"big.bin"), FileAccess::CreateOrEmpty);
  ASSERT_NE(file, nullptr);
  // 5 * 2^30 + 7 = 5368709127, too large for 32 bits, so an offset cut short anywhere would land
  // elsewhere.
  const int64_t beyond = (int64_t{5} << 30) + 7;
  ASSERT_EQ(_fseeki64(file, beyond, SEEK_SET), 0);
  // The commit belongs to the condition, since a buffered byte may fail to reach a full disk only
  // when it is flushed.
  const bool written = std::fputc('x', file) != EOF && CommitToDisk(file);
  std::fclose(file);
  if (!written) GTEST_SKIP() << "no room for a file of 5 GiB here";
  file = OpenRegularFile(Path(u"big.bin"), FileAccess::Read);
  ASSERT_NE(file, nullptr);
  // Offsets start at 0, so a byte at offset beyond makes the size beyond + 1.
  EXPECT_EQ(StreamFileSize(file), beyond + 1);
  char got[4] = {};
  std::u16string failure;
  // Four bytes are asked for, but only two remain: the last byte of the skipped range, which reads
  // as zero, and the x.
  EXPECT_EQ(ReadStreamAt(file, beyond - 1, got, sizeof got, failure), 2u);
  EXPECT_EQ(std::string(got, 2), std::string("\0x", 2));
  EXPECT_EQ(failure, u"");
  std::fclose(file);
}

TEST_F(FileSystemTest, ReadsAtOffsetsSayWhyTheyStoppedShortButNotAtTheEnd) {
  ASSERT_TRUE(MakeFile(u"twelve.bin", "twelve bytes"));
  std::FILE* file = OpenRegularFile(Path(u"twelve.bin"), FileAccess::Read);
  ASSERT_NE(file, nullptr);
  char got[64];
  std::u16string failure;
  // The file has 12 bytes. From offset 5 only 7 of 64 are left, offset 12 is exactly the end and
  // 100 lies past it. The third row goes back to offset 2 after a read that reached the end, so
  // reading must recover from that.
  const struct {
    int64_t offset;
    size_t count;
    const char* bytes;
  } rows[] = {{0, 5, "twelv"}, {5, 64, "e bytes"}, {2, 4, "elve"}, {12, 64, ""}, {100, 64, ""}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.offset);
    const size_t n = ReadStreamAt(file, row.offset, got, row.count, failure);
    EXPECT_EQ(std::string(got, n), row.bytes);
  }
  EXPECT_EQ(failure, u"") << "the end of a file is no failure";
  std::fclose(file);

  // A stream the system will not read from: the failure and the system's words.
  std::FILE* written = OpenRegularFile(Path(u"written.bin"), FileAccess::CreateNew);
  ASSERT_NE(written, nullptr);
  // The stream from CreateNew is open for writing only, so the read returns 0 bytes and, unlike at
  // the end of a file, fills in the failure.
  EXPECT_EQ(ReadStreamAt(written, 0, got, sizeof got, failure), 0u);
  EXPECT_EQ(failure, ErrorText(ERROR_ACCESS_DENIED));
  std::fclose(written);
}

TEST_F(FileSystemTest, FilesOfOneVolumeShareItsNumber) {
  ASSERT_TRUE(MakeFile(u"a.wv"));
  ASSERT_TRUE(MakeFile(u"b.wv"));
  std::FILE* a = OpenRegularFile(Path(u"a.wv"), FileAccess::Read);
  std::FILE* b = OpenRegularFile(Path(u"b.wv"), FileAccess::Read);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // Checked separately, because two streams that both gave 0 would pass the comparison below.
  EXPECT_NE(StreamVolume(a), 0u);
  EXPECT_EQ(StreamVolume(a), StreamVolume(b));
  std::fclose(a);
  std::fclose(b);
}

TEST_F(FileSystemTest, WritingNeverGoesThroughALinkAtTheName) {
  ASSERT_TRUE(MakeFile(u"target.txt", "keep"));
  std::wstring link, target;
  ASSERT_TRUE(SystemPath(Path(u"BadFiles.txt"), link));
  ASSERT_TRUE(SystemPath(Path(u"target.txt"), target));
  const DWORD attributes = CreateSymbolicLinkW(link.c_str(), target.c_str(), 0)
                               ? GetFileAttributesW(link.c_str())
                               : INVALID_FILE_ATTRIBUTES;
  // The attributes are checked even after the call reports success, so the test goes on only where
  // a real link exists at the name.
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    GTEST_SKIP() << "no symbolic links here";
  }
  EXPECT_TRUE(IsSymbolicLink(Path(u"BadFiles.txt")));
  EXPECT_EQ(ItemKindOf(Path(u"BadFiles.txt")), ItemKind::File);  // followed when asked what it is
  // CreateOrEmpty would empty target.txt if it followed the link, so it must refuse the name
  // although ItemKindOf calls it a file.
  EXPECT_EQ(OpenRegularFile(Path(u"BadFiles.txt"), FileAccess::CreateOrEmpty), nullptr);
  std::FILE* file = OpenRegularFile(Path(u"target.txt"), FileAccess::Read);
  ASSERT_NE(file, nullptr);
  // The four bytes of "keep".
  EXPECT_EQ(StreamFileSize(file), 4);  // the link's target was left alone
  std::fclose(file);
}

}  // namespace
