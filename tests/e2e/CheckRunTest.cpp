// The real binary on generated libraries, with standard output not a terminal.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <regex>
#include <set>

#include "e2e/BadList.h"
#include "e2e/Faults.h"
#include "e2e/Runner.h"
#include "e2e/Shared.h"
#include "fixtures/Fixtures.h"

using e2e::Grouped;
using e2e::Lines;
using e2e::ReadFile;
using e2e::Records;
using e2e::RunOptions;
using e2e::RunQuillbrook;
using e2e::RunResult;
using e2e::Trim;
using fixtures::Expected;
using testing::HasSubstr;
using testing::Not;

namespace {

// Builds small libraries of sound and damaged files, runs the program on them and compares its
// exit status, both output streams and the written list of bad files with what the fixtures
// recorded. Library collects an Expected for each generated file; ExpectedProblems turns that into
// line patterns, and ExpectRecord matches them against one record of the list. The later tests
// make the list hard to write: taken names, links, a FIFO, a folder without write permission and a
// file size limit. Finding bad files still ends with status 0; status 2 is kept for targets that
// are refused and lists that cannot be written.
constexpr int kFailedStatus = 2;  // a run that could not do its work

// The problem lines a correct checker lists for a file (regular expressions).
std::vector<std::string> ExpectedProblems(const Expected& e) {
  std::vector<std::string> lines;
  // A header count of -1 means there is no length to compare with, so no size line is expected.
  // Otherwise 900 decoded frames against 1000 in the header give "smaller" with "900 < 1000".
  if (e.headerSamples != -1 && e.decodedSamples != e.headerSamples) {
    const bool smaller = e.decodedSamples < e.headerSamples;
    lines.push_back(std::string("# File ") + (smaller ? "smaller" : "larger") +
                    " than expected  \\(" + Grouped(e.decodedSamples) + (smaller ? " < " : " > ") +
                    Grouped(e.headerSamples) + " frames\\)\\.");
  }
  // The singular form is accepted for exactly one block and the plural from 2 upwards, so "1 bad
  // blocks" and "0 bad blocks" both fail to match.
  if (e.blockErrors) lines.push_back("# File has (1 bad block|([2-9]|[1-9][0-9]+) bad blocks)\\.");
  if (e.md5Check && !e.md5Readable) {
    // An unreadable stored hash leaves nothing to compare, so this line excludes the three
    // mismatch lines below.
    lines.push_back("# Couldn't read MD5 hash\\.");
  } else if (e.md5Check && !e.digestMatches) {
    lines.push_back("#   md5: " + fixtures::Hex(e.storedDigest));
    // Just the stored digest is known in advance. The digest of the damaged audio is checked for
    // its form, 32 lowercase hex digits.
    lines.push_back("#  data: [0-9a-f]{32}");
    lines.push_back("# Data didn't match stored MD5 hash\\.");
  }
  return lines;
}

void ExpectRecord(const std::vector<std::string>& actual, const std::vector<std::string>& wanted,
                  const std::string& path) {
  // The size check must be fatal, since the loop indexes actual by the length of wanted. It leaves
  // this function alone; the calling test goes on to its next record.
  ASSERT_EQ(actual.size(), wanted.size()) << path << ": " << testing::PrintToString(actual);
  for (size_t i = 0; i < wanted.size(); ++i) {
    // regex_match needs the whole line to fit the pattern, so extra text before or after a problem
    // is a failure too.
    EXPECT_TRUE(std::regex_match(actual[i], std::regex(wanted[i])))
        << path << " line " << i << ": " << actual[i] << " !~ " << wanted[i];
  }
}

// A temporary folder and the expectations for the files generated in it. The entries of files
// stand in the order of the Add calls, which tests rely on when they pick files[0] or files[1].
struct Library {
  fixtures::TempDir dir;
  std::vector<Expected> files;

  // Writes one sample of the named kind, in the folder itself or in a sub-folder that is made
  // first. The expectation is stored last, so a failed step leaves no entry in files.
  void Add(const std::string& kind, const std::string& sub = "") {
    const fixtures::Kind* k = fixtures::FindKind(kind);
    ASSERT_NE(k, nullptr) << kind;
    std::string error;
    const std::string folder = sub.empty() ? dir.path() : dir.path() + "/" + sub;
    ASSERT_TRUE(fixtures::MakeDirs(folder, &error)) << error;
    Expected e;
    ASSERT_TRUE(fixtures::WriteKind(*k, folder, &e, &error)) << error;
    files.push_back(e);
  }
  // Nothing is added to files here, so a test that uses this must state the expected record for
  // the file itself.
  void AddNotWavpack(const std::string& relative) {
    std::string error;
    ASSERT_TRUE(fixtures::WriteNotWavpack(dir.path() + "/" + relative, &error)) << error;
  }
};

// Index of the line that shows file `name`, numbered "n/count:  name".
size_t FileLine(const std::vector<std::string>& lines, const std::string& name) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find(":  " + name) != std::string::npos) return i;
  }
  ADD_FAILURE() << "no line for " << name;
  return lines.size();
}

TEST(CheckRun, MixedLibraryShowsAndListsEveryVerdict) {
  Library lib;
  for (const char* kind : {"int16", "wrong-md5", "flipped-byte", "truncated", "no-md5",
                           "hybrid-no-wvc", "aiff16-be", "dsf-stereo"}) {
    lib.Add(kind, "album");
  }
  // This makes the ninth file. It is missing from lib.files, so its record is added to wanted by
  // hand after the loop.
  lib.AddNotWavpack("album/zz-not-audio.wv");
  const RunResult r = RunQuillbrook({.args = {lib.dir.path()}});
  ASSERT_TRUE(r.exited) << r.signal;
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << "escape sequence in plain output";
  const auto lines = Lines(r.out);

  EXPECT_THAT(r.out, HasSubstr(" Locating all .wv files below '" + lib.dir.path() + "':\n"));
  EXPECT_THAT(r.out, HasSubstr(" .. 9 found.\n"));
  EXPECT_THAT(r.out, HasSubstr("> " + lib.dir.path() + "/album:\n"));

  std::map<std::string, std::vector<std::string>> wanted;
  int bad = 0;
  for (const Expected& e : lib.files) {
    const std::string name = e.path.substr(e.path.rfind('/') + 1);
    const size_t at = FileLine(lines, name);
    ASSERT_LT(at, lines.size());
    if (!e.bad) {
      // A good file's verdict stands on its own line, two spaces after the name.
      EXPECT_TRUE(lines[at].ends_with(name + "  OK")) << lines[at];
      continue;
    }
    ++bad;
    // A bad file's line stops at the name; its problems follow on the lines below.
    EXPECT_TRUE(lines[at].ends_with(name)) << lines[at];
    wanted[e.path] = ExpectedProblems(e);
    // The console shows the same problems right under the file's line.
    for (size_t k = 0; k < wanted[e.path].size(); ++k) {
      // Dropping the first two characters removes the list's "# ". What is left may still be
      // indented: "#   md5: ..." becomes "  md5: ...", so both sides are trimmed before matching.
      std::string shown = wanted[e.path][k].substr(2);
      EXPECT_TRUE(std::regex_match(Trim(lines[at + 1 + k]), std::regex(Trim(shown))))
          << name << ": " << lines[at + 1 + k];
    }
  }
  // Guards the fixtures themselves: three of the eight generated files must be bad, which with the
  // file that is not audio gives the 4 in the summary.
  ASSERT_EQ(bad, 3);
  const std::string notAudio = lib.dir.path() + "/album/zz-not-audio.wv";
  // The reason comes from outside the test, so any non-empty quoted text on a single line is
  // accepted.
  wanted[notAudio] = {"# Couldn't open!", "# \\(\"[^\"\r\n]+\"\\)"};

  bool exists = false;
  const auto records = Records(ReadFile(lib.dir.path() + "/BadFiles.txt", &exists));
  ASSERT_TRUE(exists);
  // Equal sizes together with one record for each wanted path prove that the list holds no other
  // file, so a good file listed by mistake is caught here.
  ASSERT_EQ(records.size(), wanted.size());
  for (const auto& [path, problems] : wanted) {
    ASSERT_EQ(records.count(path), 1u) << path;
    ExpectRecord(records.at(path), problems, path);
  }
  EXPECT_THAT(r.out, HasSubstr("* 4 files are bad.\n"));
  EXPECT_THAT(r.out,
              HasSubstr(" Bad files are listed in '" + lib.dir.path() + "/BadFiles.txt'.\n"));
  EXPECT_THAT(r.out, Not(HasSubstr("Press any key")));
}

TEST(CheckRun, FileLinesAreNumberedInListOrderUnderFolderHeaders) {
  Library lib;
  lib.Add("int16", "b");
  lib.Add("int8", "a");
  lib.Add("mono16", "a");
  // The argument ends in a slash, yet the headers expected below contain a single one before the
  // sub-folder name.
  const RunResult r = RunQuillbrook({.args = {lib.dir.path() + "/"}});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  const auto lines = Lines(r.out);
  std::vector<std::string> shown;
  for (const auto& l : lines) {
    // Keeps folder headers and lines numbered out of three, and drops the banner and summary.
    // Trimming removes the padding in front of the numbers, which run on across folders.
    if (l.starts_with("> ") || l.find("/3:  ") != std::string::npos) shown.push_back(Trim(l));
  }
  // Sub-folders come in name order (b was made first); within one folder files are sorted by
  // name.
  const std::string a = "> " + lib.dir.path() + "/a:";
  const std::string b = "> " + lib.dir.path() + "/b:";
  EXPECT_EQ(shown, (std::vector<std::string>{a, "1/3:  int8.wv  OK", "2/3:  mono16.wv  OK", b,
                                             "3/3:  int16.wv  OK"}))
      << r.out;
  EXPECT_THAT(r.out, HasSubstr(" All files check out.\n"));
  // Starts as the opposite of the expected answer, so the check passes only if ReadFile really
  // reports the file as absent.
  bool exists = true;
  ReadFile(lib.dir.path() + "/BadFiles.txt", &exists);
  EXPECT_FALSE(exists) << "a run where every file passes leaves no list";
}

TEST(CheckRun, NoArgumentChecksTheCurrentFolder) {
  Library lib;
  lib.Add("wrong-md5");
  // No argument is passed, just a working directory. The record must still carry the file's path
  // as the library knows it, not a bare name.
  const RunResult r = RunQuillbrook({.cwd = lib.dir.path()});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_THAT(r.out, HasSubstr("* 1 file is bad.\n"));
  const auto records = Records(ReadFile(lib.dir.path() + "/BadFiles.txt"));
  EXPECT_EQ(records.count(lib.files[0].path), 1u);
}

TEST(CheckRun, SingleFileListGoesToTheTemporaryFolderUnderAFreeName) {
  Library lib;
  lib.Add("truncated");
  lib.Add("int24");
  fixtures::TempDir tmp;
  // Both the place and the names of the lists depend on this folder, and the three runs share it:
  // each run meets the lists left by those before it, so their order matters.
  const std::vector<std::string> env{"TMPDIR=" + tmp.path()};

  RunResult r = RunQuillbrook({.args = {lib.files[0].path}, .env = env});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_THAT(r.out, HasSubstr(" Checking file:\n"));
  EXPECT_THAT(r.out, HasSubstr("* 1 file is bad.\n"));
  EXPECT_EQ(Records(ReadFile(tmp.path() + "/TEMP_BadFiles.txt")).count(lib.files[0].path), 1u);

  // TEMP_BadFiles.txt now exists, so the same file must be listed under the next name, with -0,
  // and the earlier list is not reused.
  r = RunQuillbrook({.args = {lib.files[0].path}, .env = env});
  EXPECT_THAT(r.out,
              HasSubstr(" Bad files are listed in '" + tmp.path() + "/TEMP_BadFiles-0.txt'."));
  EXPECT_EQ(Records(ReadFile(tmp.path() + "/TEMP_BadFiles-0.txt")).count(lib.files[0].path), 1u);

  // With the plain name and -0 both taken, -1 is the next free name. A good file must leave
  // nothing there.
  r = RunQuillbrook({.args = {lib.files[1].path}, .env = env});
  EXPECT_THAT(r.out, HasSubstr(" File checks out.\n"));
  bool exists = true;
  ReadFile(tmp.path() + "/TEMP_BadFiles-1.txt", &exists);
  EXPECT_FALSE(exists) << "a passing file's list is deleted";
}

TEST(CheckRun, FallbackNeverWritesThroughAPlantedLink) {
  Library lib;
  lib.Add("truncated");
  fixtures::TempDir tmp;
  const std::string victim = tmp.path() + "/victim";
  ASSERT_TRUE(fixtures::WriteFile(victim, "keep me", nullptr));
  ASSERT_EQ(::symlink(victim.c_str(), (tmp.path() + "/TEMP_BadFiles.txt").c_str()), 0);
  // A dangling link looks free to a check that follows links, though the name is taken. Both
  // linked names must be passed over, which makes -1 the first usable one.
  ASSERT_EQ(::symlink("/nonexistent/dangling", (tmp.path() + "/TEMP_BadFiles-0.txt").c_str()), 0);
  const RunResult r = RunQuillbrook({.args = {lib.files[0].path}, .env = {"TMPDIR=" + tmp.path()}});
  EXPECT_EQ(r.exitCode, 0);
  // Unchanged content shows that the list was not written through the first link.
  EXPECT_EQ(ReadFile(victim), "keep me");
  EXPECT_THAT(r.out,
              HasSubstr(" Bad files are listed in '" + tmp.path() + "/TEMP_BadFiles-1.txt'."));
}

TEST(CheckRun, AFifoNamedLikeTheListCannotStallTheRun) {
  Library lib;
  lib.Add("wrong-md5");
  fixtures::TempDir tmp;
  // Opening a FIFO for writing normally waits until some process reads from it. The run has to
  // notice that this is no regular file and list in the temporary folder instead.
  ASSERT_EQ(::mkfifo((lib.dir.path() + "/BadFiles.txt").c_str(), 0666), 0);
  const RunResult r = RunQuillbrook({.args = {lib.dir.path()}, .env = {"TMPDIR=" + tmp.path()}});
  ASSERT_TRUE(r.exited) << "signal " << r.signal;
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(Records(ReadFile(tmp.path() + "/TEMP_BadFiles.txt")).count(lib.files[0].path), 1u);
}

TEST(CheckRun, RefusedTargetsAndEmptyFolders) {
  fixtures::TempDir tmp;
  RunResult r = RunQuillbrook({.args = {tmp.path() + "/missing"}});
  EXPECT_EQ(r.exitCode, kFailedStatus);
  EXPECT_EQ(r.err, "Invalid path '" + tmp.path() + "/missing'\n");

  // Linux limits a path to 4096 bytes, so 5000 characters make the lookup itself fail, which is a
  // different case from a path that does not exist.
  r = RunQuillbrook({.args = {std::string(5000, 'x')}});
  EXPECT_EQ(r.exitCode, kFailedStatus) << "a path longer than the system allows is refused";
  EXPECT_THAT(r.err, HasSubstr("Invalid path '"));

  // A folder without matching files is no failure: the status is 0 and no list is left behind.
  r = RunQuillbrook({.args = {tmp.path()}});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_THAT(r.out, HasSubstr(" .. none found, aborting.\n"));
  bool exists = true;
  ReadFile(tmp.path() + "/BadFiles.txt", &exists);
  EXPECT_FALSE(exists);
}

TEST(CheckRun, FolderTheUserCannotWriteListsInTheTemporaryFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the binary as another user";
  Library lib;
  lib.Add("wrong-md5");
  fixtures::TempDir tmp;
  // The other user must be able to enter and read the library but not create BadFiles.txt in it,
  // while the temporary folder is open to everyone. Without these modes the run could fail for a
  // different reason.
  ASSERT_EQ(::chmod(lib.dir.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(lib.files[0].path.c_str(), 0644), 0);
  ASSERT_EQ(::chmod(tmp.path().c_str(), 01777), 0);
  const RunResult r =
      RunQuillbrook({.args = {lib.dir.path()}, .env = {"TMPDIR=" + tmp.path()}, .uid = 65534});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr(" Bad files are listed in '" + tmp.path() + "/TEMP_BadFiles.txt'."));
  EXPECT_EQ(Records(ReadFile(tmp.path() + "/TEMP_BadFiles.txt")).count(lib.files[0].path), 1u);
}

TEST(CheckRun, FullDiskEndsTheRunWithTheWriteError) {
  Library lib;
  for (const char* kind : {"wrong-md5", "truncated", "flipped-byte"}) lib.Add(kind);
  // The size limit stands in for a full disk. The hash lines for wrong-md5 alone take 121 bytes
  // (42 + 42 + 37, with newlines) before any path, so three records cannot fit in 150.
  const RunResult r = RunQuillbrook({.args = {lib.dir.path()}, .fileSizeLimit = 150});
  ASSERT_TRUE(r.exited) << "signal " << r.signal;
  EXPECT_EQ(r.exitCode, kFailedStatus);
  EXPECT_EQ(r.err, "\nError writing to BadFiles.txt - disk full?\n... aborting.\n");
  EXPECT_THAT(r.out, Not(HasSubstr("Error")));
  // A run cut short must not print a closing summary, which could be read as a verdict on the
  // whole library.
  EXPECT_THAT(r.out, Not(HasSubstr("Scan time")));
  EXPECT_THAT(r.out, Not(HasSubstr("check out")));
  EXPECT_THAT(r.out, Not(HasSubstr("bad.\n")));
}

TEST(CheckRun, TheWriteErrorComesBelowEveryLineAlreadyShown) {
  // The disk fills while the first record is written: that of a file that cannot be opened (the
  // library's reason, or the search's), or of a folder that cannot be searched.
  enum Item { NotAudio, DanglingLink, LockedFolder };
  for (const Item item : {NotAudio, DanglingLink, LockedFolder}) {
    SCOPED_TRACE(item);
    fixtures::TempDir dir;
    const std::string lib = dir.path();
    ASSERT_EQ(::mkdir((lib + "/sub").c_str(), 0755), 0);
    std::string error;
    std::string shown;  // the last line before the error
    // Declared after dir, so at the end of each pass it is destroyed while the folder still
    // exists.
    std::unique_ptr<e2e::Locked> locked;
    if (item == NotAudio) {
      ASSERT_TRUE(fixtures::WriteNotWavpack(lib + "/sub/x.wv", &error)) << error;
    } else if (item == DanglingLink) {
      ASSERT_EQ(::symlink("nowhere", (lib + "/sub/x.wv").c_str()), 0);
    } else {
      e2e::HandOver(lib);
      locked = std::make_unique<e2e::Locked>(lib + "/sub", 0755);
      // If permissions do not keep this user out of the folder, the case cannot be set up and is
      // passed over.
      if (!locked->Unreadable()) continue;
    }
    // Both streams in one, as a log gets them.
    const RunResult r = RunQuillbrook({.args = {lib},
                                       .fileSizeLimit = 10,
                                       .uid = locked ? locked->uid : 0,
                                       .errorsToOutput = true});
    ASSERT_TRUE(r.exited) << "signal " << r.signal;
    EXPECT_EQ(r.exitCode, kFailedStatus) << r.out;
    const auto lines = Lines(r.out);
    std::vector<std::string> tail;
    for (size_t i = 0; i < lines.size(); ++i) {
      // Keeps the output from the last " .. " line on, so the banner and the search messages need
      // not be spelled out.
      if (lines[i].starts_with(" .. ")) tail.assign(lines.begin() + i, lines.end());
    }
    // The folder's problem is printed during the search, above the " .. none found." line, so it
    // is looked for in the whole output and not in tail.
    if (item == LockedFolder) {
      EXPECT_THAT(r.out, HasSubstr("\n Couldn't search '" + lib + "/sub' (permission denied).\n"));
      EXPECT_EQ(tail, (std::vector<std::string>{" .. none found.", "",
                                                "Error writing to BadFiles.txt - disk full?",
                                                "... aborting."}));
      continue;
    }
    ASSERT_EQ(tail.size(), 9u) << r.out;
    // The library words its own reason; the search's is known here.
    const std::string reason = Trim(tail[5]);
    // For NotAudio the reason is compared with itself, so only its quoted form is checked, on the
    // next line.
    EXPECT_EQ(reason, item == DanglingLink ? "(\"dangling link\")" : reason);
    EXPECT_TRUE(reason.starts_with("(\"") && reason.ends_with("\")")) << reason;
    // A fixed text replaces the varying reason so that all nine lines can be compared at once.
    tail[5] = "(reason)";
    EXPECT_EQ(tail, (std::vector<std::string>{
                        " .. 1 found.", "", "> " + lib + "/sub:", "   1/1:  x.wv",
                        "                Couldn't open!", "(reason)", "",
                        "Error writing to BadFiles.txt - disk full?", "... aborting."}))
        << r.out;
  }
}

TEST(CheckRun, HostileNamesCannotReachTheTerminalOrForgeRecords) {
  Library lib;
  // Mixes terminal escape sequences, a bell, a newline that could start a false line in the list,
  // a carriage return and a byte that is not valid UTF-8.
  const std::string name = "evil\x1b]0;pwned\x07\x1b[2J\nforged.wv\r\xff.wv";
  lib.AddNotWavpack(name);
  const RunResult r = RunQuillbrook({.args = {lib.dir.path()}});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(r.out.find('\x07'), std::string::npos);
  EXPECT_EQ(r.out.find('\r'), std::string::npos);
  // Each of the five control characters turns into one "?". The invalid byte 0xff is shown as
  // U+FFFD, written here as its three UTF-8 bytes, whereas the list keeps it raw.
  EXPECT_THAT(r.out, HasSubstr("evil?]0;pwned??[2J?forged.wv?\xEF\xBF\xBD.wv"));
  const auto records = Records(ReadFile(lib.dir.path() + "/BadFiles.txt"));
  ASSERT_EQ(records.size(), 1u);
  // Control characters become "?"; every other byte is the file system's own.
  EXPECT_EQ(records.begin()->first, lib.dir.path() + "/evil?]0;pwned??[2J?forged.wv?\xff.wv");
}

}  // namespace
