// Opening files to read, and reading them, with the system's reason when either fails.
#include "platform/FileStream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "fixtures/Fixtures.h"
#include "platform/BackgroundRead.h"
#include "platform/Utf.h"

namespace {

// An outcome with its reason as a byte string and no stream to own, so the in-process and
// child-process helpers can return the same thing and the tables can compare it with plain text.
struct Opened {
  OpenOutcome outcome;
  std::string reason;
};

// Checks on each call that a stream comes back exactly when the outcome is Opened, then closes it,
// so callers have nothing to release.
Opened Open(const std::string& path) {
  OpenedToRead opened = OpenFileToRead(DecodeBytes(path));
  EXPECT_EQ(opened.file != nullptr, opened.outcome == OpenOutcome::Opened) << path;
  if (opened.file) std::fclose(opened.file);
  return {opened.outcome, EncodeBytes(opened.reason)};
}

// What user 65534 gets, from a child process that takes that user's identity: root would open
// everything.
Opened OpenAsNobody(const std::string& path) {
  // The child's answer travels through this pipe, since nothing it sets in memory reaches the
  // parent: one character for the outcome, then the reason's bytes.
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    // The group goes first: once the user is no longer root, the process may not change its group.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(1);
    const OpenedToRead opened = OpenFileToRead(DecodeBytes(path));
    std::string text = "0";
    // An outcome whose value is 2 is sent as '2'; the parent gets it back by subtracting '0'.
    text[0] = static_cast<char>(text[0] + static_cast<int>(opened.outcome));
    text.append(EncodeBytes(opened.reason));
    ::_exit(::write(fds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 1);
  }
  ::close(fds[1]);
  // The parent's write end is closed before this loop: while it stayed open, read would wait for
  // more instead of returning 0 at the child's exit.
  std::string text;
  char buffer[256];
  ssize_t n;
  while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) text.append(buffer, n);
  ::close(fds[0]);
  // Waiting comes after the pipe is read to its end, so a child can't block on a full pipe while
  // the parent waits for it.
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0 && !text.empty()) << path;
  // Taking substr(1) of an empty string would throw. The reason given here matches no row, so the
  // caller's comparison fails too.
  if (text.empty()) return {OpenOutcome::Opened, "no answer"};
  return {static_cast<OpenOutcome>(text[0] - '0'), text.substr(1)};
}

TEST(FileStream, OpeningToReadSaysWhatIsThere) {
  fixtures::TempDir dir;
  const std::string d = dir.path();
  ASSERT_TRUE(fixtures::WriteFile(d + "/file", "bytes", nullptr));
  ASSERT_EQ(::symlink("file", (d + "/link").c_str()), 0);
  ASSERT_EQ(::symlink("gone", (d + "/dangling").c_str()), 0);
  // A link to itself: following it never reaches a file, and the table expects that to count as
  // Missing.
  ASSERT_EQ(::symlink("loop", (d + "/loop").c_str()), 0);
  ASSERT_EQ(::mkdir((d + "/folder").c_str(), 0755), 0);
  ASSERT_EQ(::symlink("folder", (d + "/folder-link").c_str()), 0);
  ASSERT_EQ(::mkfifo((d + "/pipe").c_str(), 0644), 0);  // must never wait for a writer
  // "file/below" treats a regular file as a folder. The 300-letter name is over the usual limit of
  // 255 bytes for one name, so it is refused with a reason, unlike a name that is merely absent.
  const struct {
    std::string name;
    OpenOutcome outcome;
    std::string reason;
  } rows[] = {
      {"file", OpenOutcome::Opened, ""},
      {"link", OpenOutcome::Opened, ""},
      {"missing", OpenOutcome::Missing, ""},
      {"file/below", OpenOutcome::Missing, ""},
      {"dangling", OpenOutcome::Missing, ""},
      {"loop", OpenOutcome::Missing, ""},
      {"folder", OpenOutcome::NotAFile, ""},
      {"folder-link", OpenOutcome::NotAFile, ""},
      {"pipe", OpenOutcome::NotAFile, ""},
      {std::string(300, 'n'), OpenOutcome::Refused, "file name too long"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name.substr(0, 20));
    const Opened opened = Open(d + "/" + row.name);
    EXPECT_EQ(opened.outcome, row.outcome);
    EXPECT_EQ(opened.reason, row.reason);
  }
  // This device can be opened and read, yet it is not a regular file.
  EXPECT_EQ(Open("/dev/null").outcome, OpenOutcome::NotAFile);
}

TEST(FileStream, APathLongerThanTheSystemTakesIsOpened) {
  fixtures::TempDir dir;
  // Folders made one below the other, each relative to the last, past PATH_MAX in all.
  const std::string folder(200, 'f');
  std::string path = dir.path();
  // Working from a folder descriptor means each call passes one 200-letter name, never the whole
  // path, which the system would reject.
  int at = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(at, 0);
  // Each turn adds 201 characters. With PATH_MAX at 4096 and a start of 20, 21 folders give 4241.
  while (path.size() <= PATH_MAX) {
    ASSERT_EQ(::mkdirat(at, folder.c_str(), 0755), 0);
    const int next = ::openat(at, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(at);
    ASSERT_GE(next, 0);
    at = next;
    path += "/" + folder;
  }
  const int fd = ::openat(at, "deep.wvc", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "bytes", 5), 5);
  ::close(fd);
  ::close(at);
  OpenedToRead opened = OpenFileToRead(DecodeBytes(path + "/deep.wvc"));
  ASSERT_EQ(opened.outcome, OpenOutcome::Opened) << EncodeBytes(opened.reason);
  char buffer[8];
  std::u16string failure;
  // Eight bytes are asked for and five exist, so the count is what the file held.
  EXPECT_EQ(ReadStreamAt(opened.file, 0, buffer, sizeof buffer, failure), 5u);
  std::fclose(opened.file);
  // A long path must still tell an absent file apart from a refused one.
  EXPECT_EQ(Open(path + "/missing.wvc").outcome, OpenOutcome::Missing);
}

TEST(FileStream, AFileThatMayNotBeReadIsRefusedAFolderIsNoFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to take another user's identity";
  fixtures::TempDir dir;
  const std::string d = dir.path();
  // The other user needs to pass through this folder; otherwise the names inside could not be told
  // apart.
  ASSERT_EQ(::chmod(d.c_str(), 0755), 0);
  ASSERT_TRUE(fixtures::WriteFile(d + "/locked", "bytes", nullptr));
  ASSERT_EQ(::chmod((d + "/locked").c_str(), 0), 0);
  ASSERT_EQ(::symlink("locked", (d + "/link").c_str()), 0);
  // Mode 0 here as well, but being a folder outweighs being unreadable: the row expects NotAFile
  // and no reason.
  ASSERT_EQ(::mkdir((d + "/folder").c_str(), 0), 0);
  const struct {
    std::string name;
    OpenOutcome outcome;
    std::string reason;
  } rows[] = {
      {"locked", OpenOutcome::Refused, "permission denied"},
      {"link", OpenOutcome::Refused, "permission denied"},
      {"folder", OpenOutcome::NotAFile, ""},
      {"missing", OpenOutcome::Missing, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Opened opened = OpenAsNobody(d + "/" + row.name);
    EXPECT_EQ(opened.outcome, row.outcome);
    EXPECT_EQ(opened.reason, row.reason);
  }
}

TEST(FileStream, ReadingSaysWhyItStoppedShortButNotAtTheEnd) {
  fixtures::TempDir dir;
  ASSERT_TRUE(fixtures::WriteFile(dir.path() + "/file", "twelve bytes", nullptr));
  OpenedToRead opened = OpenFileToRead(DecodeBytes(dir.path() + "/file"));
  ASSERT_NE(opened.file, nullptr);
  char buffer[64];
  std::u16string failure;
  EXPECT_EQ(ReadStreamAt(opened.file, 0, buffer, 5, failure), 5u);
  EXPECT_EQ(std::string(buffer, 5), "twelv");
  // The request is for 64 bytes, but from offset 5 of 12 only 7 remain.
  EXPECT_EQ(ReadStreamAt(opened.file, 5, buffer, sizeof buffer, failure), 7u);
  EXPECT_EQ(std::string(buffer, 7), "e bytes");
  // Each read is at its own offset, whatever was read before.
  EXPECT_EQ(ReadStreamAt(opened.file, 2, buffer, 4, failure), 4u);
  EXPECT_EQ(std::string(buffer, 4), "elve");
  EXPECT_EQ(ReadStreamAt(opened.file, 12, buffer, sizeof buffer, failure), 0u);
  EXPECT_EQ(ReadStreamAt(opened.file, 100, buffer, sizeof buffer, failure), 0u);
  // Nothing clears the text between the five reads above, so this covers them all.
  EXPECT_EQ(failure, u"") << "the end of a file is no failure";
  std::fclose(opened.file);

  // A stream on a folder: every read fails, and says so, also after an earlier failure.
  std::FILE* folder = std::fopen(dir.path().c_str(), "rb");
  ASSERT_NE(folder, nullptr);
  for (int round = 0; round < 2; ++round) {
    // Cleared so that the second round's reason must come from its own read.
    failure.clear();
    EXPECT_EQ(ReadStreamAt(folder, 0, buffer, sizeof buffer, failure), 0u);
    EXPECT_EQ(failure, u"is a directory");
  }
  std::fclose(folder);
}

TEST(FileStream, WhatTheCacheHoldsAndWhichDiskAFileIsOn) {
  fixtures::TempDir dir;
  // 12388 bytes: three blocks of 4096 and a partly filled fourth, which must not pull the share
  // below 1.0.
  const std::string bytes(3 * 4096 + 100, 'b');
  ASSERT_TRUE(fixtures::WriteFile(dir.path() + "/a.wv", bytes, nullptr));
  ASSERT_TRUE(fixtures::WriteFile(dir.path() + "/empty.wv", "", nullptr));
  std::FILE* file = OpenRegularFile(DecodeBytes(dir.path() + "/a.wv"), FileAccess::Read);
  std::FILE* empty = OpenRegularFile(DecodeBytes(dir.path() + "/empty.wv"), FileAccess::Read);
  // The proc filesystem has a device number of its own, unlike that of the temporary folder.
  std::FILE* elsewhere = std::fopen("/proc/self/stat", "rb");
  ASSERT_NE(file, nullptr);
  ASSERT_NE(empty, nullptr);
  ASSERT_NE(elsewhere, nullptr);

  std::string got(bytes.size() + 10, '\0');
  std::u16string failure;
  ASSERT_EQ(ReadStreamAt(file, 0, got.data(), got.size(), failure), bytes.size());
  EXPECT_EQ(StreamCachedShare(file), 1.0) << "all of it was just read";
  EXPECT_EQ(StreamCachedShare(empty), 0.0) << "nothing to hold";
  // Letting go of the cache is a hint: the bytes read are the same after it.
  ReleaseCached(file, 0, static_cast<int64_t>(bytes.size()));
  ASSERT_EQ(ReadStreamAt(file, 0, got.data(), got.size(), failure), bytes.size());
  EXPECT_EQ(got.substr(0, bytes.size()), bytes);
  EXPECT_EQ(failure, u"");

  // Without this, the equality below would also hold if both calls returned 0.
  EXPECT_NE(StreamVolume(file), 0u);
  EXPECT_EQ(StreamVolume(file), StreamVolume(empty));
  EXPECT_NE(StreamVolume(file), StreamVolume(elsewhere));
  std::fclose(file);
  std::fclose(empty);
  std::fclose(elsewhere);
}

TEST(FileStream, ABackgroundReadGivesWhatAPlainReadWould) {
  fixtures::TempDir dir;
  std::string bytes(3 * 65536 + 123, '\0');
  // The first term alone repeats every 256 bytes, so data from 65536 bytes too early would look
  // right. The second term shifts it by 67 or 68 over that distance.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 13 + i / 977);
  ASSERT_TRUE(fixtures::WriteFile(dir.path() + "/a.wv", bytes, nullptr));
  std::FILE* file = OpenRegularFile(DecodeBytes(dir.path() + "/a.wv"), FileAccess::Read);
  ASSERT_NE(file, nullptr);
  std::unique_ptr<BackgroundRead> read = OpenBackgroundRead(file);
  ASSERT_NE(read, nullptr) << "this kernel has the ring";
  std::u16string failure;
  EXPECT_TRUE(read->Over()) << "nothing under way";
  EXPECT_EQ(read->Finish(failure), 0u);

  // The file has 196731 bytes, so the second row gets 131195 of the 200000 it asks for.
  const struct {
    int64_t offset;
    size_t count;
    size_t got;
  } rows[] = {
      {0, 65536, 65536},                             // a piece
      {65536, 200000, bytes.size() - 65536},         // one that runs past the end
      {static_cast<int64_t>(bytes.size()), 100, 0},  // at the end
      {1 << 30, 100, 0},                             // beyond it
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.offset);
    // This buffer has to outlive the read under way; Finish is called before it goes out of scope.
    std::string got(row.count, '\0');
    ASSERT_TRUE(read->Start(row.offset, got.data(), row.count));
    EXPECT_FALSE(read->Start(row.offset, got.data(), row.count)) << "one at a time";
    EXPECT_EQ(read->Finish(failure), row.got);
    EXPECT_TRUE(read->Over());
    if (row.got > 0) {
      EXPECT_EQ(got.substr(0, row.got), bytes.substr(static_cast<size_t>(row.offset), row.got));
    }
  }
  EXPECT_EQ(failure, u"");
  // The reader works on this stream, so it goes before the stream is closed.
  read.reset();
  std::fclose(file);

  // A stream on a folder: the read fails and says why, as a plain read does.
  std::FILE* folder = std::fopen(dir.path().c_str(), "rb");
  ASSERT_NE(folder, nullptr);
  read = OpenBackgroundRead(folder);
  ASSERT_NE(read, nullptr);
  char buffer[64];
  ASSERT_TRUE(read->Start(0, buffer, sizeof buffer));
  EXPECT_EQ(read->Finish(failure), 0u);
  // The text was still empty after the rows above, so this reason comes from the folder read.
  EXPECT_EQ(failure, u"is a directory");
  read.reset();
  std::fclose(folder);
}

}  // namespace
