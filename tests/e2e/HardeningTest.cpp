// The real binary under faults from outside: files and folders it may not read, a file cut
// short while it is decoded, folders removed while they are searched, an interrupt in the
// middle of a run, and a library of twenty thousand files. Each run must survive, lose no
// verdict, and judge every file right.
#include <dirent.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <thread>

#include "e2e/Runner.h"
#include "e2e/Shared.h"
#include "fixtures/Fixtures.h"

using e2e::BackgroundRun;
using e2e::Lines;
using e2e::ReadFile;
using e2e::RunQuillbrook;
using e2e::RunResult;
using testing::HasSubstr;
using testing::Not;

namespace {

using e2e::Capture;
using e2e::Grouped;
using e2e::Tmux;

using Clock = std::chrono::steady_clock;

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(' ');
  return b == std::string::npos ? "" : s.substr(b);
}

// ---- The bad-file list ----------------------------------------------------------------------

struct Record {
  std::string path;
  std::vector<std::string> problems;  ///< the "#" lines, without their CR LF
};

// The records of a list in file order. `fault` receives the first break of the format: a line
// without CR LF (a partial line), a stray CR or LF, a problem line without a path, or a path
// without a problem line.
std::vector<Record> ParseList(const std::string& list, std::string* fault) {
  std::vector<Record> records;
  fault->clear();
  size_t pos = 0;
  while (pos < list.size() && fault->empty()) {
    const size_t end = list.find("\r\n", pos);
    if (end == std::string::npos) {
      *fault = "partial line at byte " + std::to_string(pos) + ": " + list.substr(pos);
      break;
    }
    const std::string line = list.substr(pos, end - pos);
    pos = end + 2;
    if (line.find_first_of("\r\n") != std::string::npos) {
      *fault = "stray line break in: " + line;
    } else if (!line.empty() && line[0] == '#') {
      if (records.empty()) {
        *fault = "problem line before any path: " + line;
      } else {
        records.back().problems.push_back(line);
      }
    } else {
      if (!records.empty() && records.back().problems.empty())
        *fault = "record without a problem line: " + records.back().path;
      records.push_back({line, {}});
    }
  }
  if (fault->empty() && !records.empty() && records.back().problems.empty())
    *fault = "record without a problem line: " + records.back().path;
  return records;
}

// Whether a record may end in a problem group that is cut short: true only for the last record
// of a run that was killed while it wrote that record.
enum class Tail { Whole, MayBeCut };

// Empty when `problems` is a record's complete problem groups in the list's order; otherwise
// what is wrong. The MD5 mismatch is one group of three lines, the open failure one of two.
std::string GroupFault(const std::vector<std::string>& problems, Tail tail = Tail::Whole) {
  static const std::regex frames(
      R"(# File (smaller|larger) than expected  \([0-9,]+ [<>] [0-9,]+ frames\)\.)");
  static const std::regex blocks(R"(# File has [0-9]+ bad blocks?\.)");
  static const std::regex md5(R"(#   md5: [0-9a-f]{32})");
  static const std::regex data(R"(#  data: [0-9a-f]{32})");
  static const std::regex reason(R"(# \(".*"\))");
  size_t i = 0;
  auto next = [&](const std::regex& r) {
    return i < problems.size() && std::regex_match(problems[i], r);
  };
  // A group that stops at the record's end before its last line.
  auto cut = [&](const char* what) -> std::string {
    return i == problems.size() && tail == Tail::MayBeCut ? "" : what;
  };
  if (!problems.empty() && problems[0] == "# Couldn't open!") {
    ++i;
    if (!next(reason)) return cut("open failure without its reason");
    ++i;
  } else {
    if (next(frames)) ++i;
    if (next(blocks)) ++i;
    if (i < problems.size() && problems[i] == "# Couldn't read MD5 hash.") {
      ++i;
    } else if (next(md5)) {
      ++i;
      if (!next(data)) return cut("MD5 group cut after its md5 line");
      ++i;
      if (i == problems.size() || problems[i] != "# Data didn't match stored MD5 hash.")
        return cut("MD5 group cut after its data line");
      ++i;
    }
  }
  if (i == 0) return "no problem group";
  if (i != problems.size()) return "unexpected line: " + problems[i];
  return "";
}

// ---- The plain output -----------------------------------------------------------------------

struct FileLine {
  size_t row;        ///< index in the output's lines
  int number;        ///< the 1-based number shown
  int count;         ///< the file count shown after the slash
  std::string path;  ///< folder of the header above it, "/", name
  bool ok;           ///< ends in "  OK"
};

// Every numbered file line, with the folder of the header above it.
std::vector<FileLine> FileLines(const std::vector<std::string>& lines) {
  static const std::regex fileLine(R"( *([0-9]+)/([0-9]+):  (.*))");
  std::vector<FileLine> found;
  std::string folder;
  std::smatch m;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].starts_with("> ") && lines[i].ends_with(":")) {
      folder = lines[i].substr(2, lines[i].size() - 3);
    } else if (std::regex_match(lines[i], m, fileLine)) {
      std::string name = m[3];
      const bool ok = name.ends_with("  OK");
      if (ok) name.resize(name.size() - 4);
      found.push_back({i, std::stoi(m[1]), std::stoi(m[2]), folder + "/" + name, ok});
    }
  }
  return found;
}

// The number in " .. %i found.", or -1.
int FoundCount(const std::string& out) {
  std::smatch m;
  static const std::regex found(R"(\n \.\. ([0-9]+) found\.\n)");
  return std::regex_search(out, m, found) ? std::stoi(m[1]) : -1;
}

// ---- Files and processes --------------------------------------------------------------------

// Writes a fixture kind's content with other audio length and seed under `path`.
void WriteSample(const std::string& path, const char* kind, uint32_t frames, uint32_t seed,
                 fixtures::Expected* expected = nullptr) {
  const fixtures::Kind* k = fixtures::FindKind(kind);
  ASSERT_NE(k, nullptr) << kind;
  fixtures::AudioSpec audio = k->audio;
  audio.frames = frames;
  audio.seed = seed;
  std::string error;
  ASSERT_TRUE(fixtures::WriteWavpack(path, audio, k->encode, expected, &error)) << error;
}

void Link(const std::string& from, const std::string& to) {
  ASSERT_EQ(::link(from.c_str(), to.c_str()), 0) << to << ": " << std::strerror(errno);
}

void MakeDir(const std::string& path) {
  ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << path << ": " << std::strerror(errno);
}

// Removes a folder and everything below it.
void RemoveTree(const std::string& path) {
  if (DIR* dir = ::opendir(path.c_str())) {
    while (const dirent* item = ::readdir(dir)) {
      const std::string name = item->d_name;
      if (name == "." || name == "..") continue;
      const std::string child = path + "/" + name;
      struct stat st;
      if (::lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        RemoveTree(child);
      } else {
        ::unlink(child.c_str());
      }
    }
    ::closedir(dir);
  }
  ::rmdir(path.c_str());
}

// The user that runs the binary where an item of mode 000 must be unreadable to it: root reads
// everything, so a root test runs it as nobody; anyone else runs it as themselves.
constexpr uid_t kNobody = 65534;
uid_t UnprivilegedUid() { return ::geteuid() == 0 ? kNobody : 0; }

// Gives the run's user the library folder, so that its list can be written there.
void HandOver(const std::string& dir) {
  ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(dir.c_str(), kNobody, kNobody), 0);
  }
}

// Puts a mode back when the test ends, so that the temporary folder can be removed.
struct ModeRestore {
  std::string path;
  mode_t mode;
  ~ModeRestore() { ::chmod(path.c_str(), mode); }
};

// The process's state letter from /proc (R, S, T, Z...), or 0.
char ProcessState(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() ? 0 : text[close + 2];
}

bool StopAndWait(BackgroundRun& run) {
  if (!run.Signal(SIGSTOP)) return false;
  for (int i = 0; i < 5000; ++i) {
    if (ProcessState(run.pid()) == 'T') return true;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return false;
}

// Bytes the process has read so far through read(2) and its relatives (all threads), or -1.
long long BytesRead(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/io");
  std::string key;
  long long value = 0;
  while (in >> key >> value) {
    if (key == "rchar:") return value;
  }
  return -1;
}

// The folders below `root` that the process holds open.
std::vector<std::string> OpenFoldersBelow(pid_t pid, const std::string& root) {
  std::vector<std::string> open;
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  DIR* dir = ::opendir(fds.c_str());
  if (dir == nullptr) return open;
  while (const dirent* item = ::readdir(dir)) {
    char target[4096];
    const ssize_t n = ::readlink((fds + "/" + item->d_name).c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    const std::string path(target, static_cast<size_t>(n));
    if (path.starts_with(root + "/")) open.push_back(path);
  }
  ::closedir(dir);
  return open;
}

// ---- 1. A file that cannot be read ----------------------------------------------------------

TEST(Hardening, UnreadableFileIsReportedListedAndCountedWhileTheRestIsJudged) {
  fixtures::TempDir dir;
  const std::string lib = dir.path();
  WriteSample(lib + "/a-good.wv", "int16", 8820, 3);
  WriteSample(lib + "/b-locked.wv", "int16", 8820, 4);
  fixtures::Expected wrong;
  WriteSample(lib + "/c-wrong.wv", "wrong-md5", 8820, 5, &wrong);
  HandOver(lib);
  ASSERT_EQ(::chmod((lib + "/b-locked.wv").c_str(), 0), 0);
  ModeRestore restore{lib + "/b-locked.wv", 0644};
  const uid_t uid = UnprivilegedUid();
  if (uid == 0 && ::access((lib + "/b-locked.wv").c_str(), R_OK) == 0)
    GTEST_SKIP() << "this user reads files of mode 000";

  const RunResult r = RunQuillbrook({.args = {lib}, .uid = uid});
  ASSERT_TRUE(r.exited) << "signal " << r.signal;
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  const auto lines = Lines(r.out);
  const auto files = FileLines(lines);
  ASSERT_EQ(files.size(), 3u) << r.out;
  EXPECT_TRUE(files[0].ok) << lines[files[0].row];
  EXPECT_EQ(files[1].path, lib + "/b-locked.wv");
  EXPECT_FALSE(files[1].ok);
  ASSERT_LT(files[1].row + 2, lines.size());
  EXPECT_EQ(Trim(lines[files[1].row + 1]), "Couldn't open!");
  EXPECT_EQ(Trim(lines[files[1].row + 2]), "(\"can't open file\")");
  EXPECT_FALSE(files[2].ok) << "a later file is still judged on its own merits";
  EXPECT_THAT(r.out, HasSubstr("* 2 files are bad.\n"));

  std::string fault;
  const auto records = ParseList(ReadFile(lib + "/BadFiles.txt"), &fault);
  EXPECT_EQ(fault, "");
  std::map<std::string, std::vector<std::string>> byPath;
  for (const Record& record : records) byPath[record.path] = record.problems;
  ASSERT_EQ(byPath.size(), 2u);
  EXPECT_EQ(byPath[lib + "/b-locked.wv"],
            (std::vector<std::string>{"# Couldn't open!", "# (\"can't open file\")"}));
  const auto& md5Group = byPath[lib + "/c-wrong.wv"];
  ASSERT_EQ(md5Group.size(), 3u);
  EXPECT_EQ(md5Group[0], "#   md5: " + fixtures::Hex(wrong.storedDigest));
  EXPECT_EQ(GroupFault(md5Group), "");
}

// ---- 2. A file cut short while it is decoded ------------------------------------------------

TEST(Hardening, FileTruncatedWhileDecodedIsJudgedShort) {
  fixtures::TempDir dir;
  const std::string lib = dir.path();
  const std::string longPath = lib + "/a-long.wv";
  // About a second of decoding even on an idle machine: long enough to cut it mid-way.
  constexpr uint32_t kFrames = 90 * 44100;
  fixtures::AudioSpec audio;
  audio.bitsPerSample = 24;
  audio.frames = kFrames;
  audio.seed = 8;
  std::string error;
  ASSERT_TRUE(fixtures::WriteWavpack(longPath, audio, {}, nullptr, &error)) << error;
  WriteSample(lib + "/b-short.wv", "int16", 8820, 9);
  const std::string whole = ReadFile(longPath);
  // Not at a block boundary, so the decoder also meets half a block.
  const size_t cut = whole.size() / 3 + 1001;

  RunResult r;
  long long readAtCut = -1;
  // The cut must come while the decoder is still before it; a run that got past it too soon
  // (a loaded machine can hold this test back) is tried again on a fresh copy.
  for (int attempt = 0; attempt < 3 && readAtCut < 0; ++attempt) {
    ASSERT_TRUE(fixtures::WriteFile(longPath, whole, &error)) << error;
    BackgroundRun run({.args = {lib}});
    ASSERT_GT(run.pid(), 0);
    // The folder header is written once both files are handed to the workers.
    ASSERT_TRUE(run.WaitForOutput("> " + lib + ":\n", 60)) << run.Output();
    ASSERT_TRUE(StopAndWait(run));
    const long long read = BytesRead(run.pid());
    ASSERT_GE(read, 0) << "no /proc/<pid>/io";
    if (read >= static_cast<long long>(cut)) continue;  // the destructor ends this run
    ASSERT_EQ(::truncate(longPath.c_str(), static_cast<off_t>(cut)), 0);
    readAtCut = read;
    ASSERT_TRUE(run.Signal(SIGCONT));
    r = run.Wait();
  }
  ASSERT_GE(readAtCut, 0) << "the decoder was past the cut in every attempt";

  ASSERT_TRUE(r.exited) << "signal " << r.signal << "\n" << r.out;
  EXPECT_EQ(r.exitCode, 0);
  const auto lines = Lines(r.out);
  const auto files = FileLines(lines);
  ASSERT_EQ(files.size(), 2u) << r.out;
  EXPECT_EQ(files[0].path, longPath);
  EXPECT_FALSE(files[0].ok) << r.out;
  EXPECT_TRUE(files[1].ok) << r.out;
  EXPECT_THAT(r.out, HasSubstr("* 1 file is bad.\n"));

  std::string fault;
  const auto records = ParseList(ReadFile(lib + "/BadFiles.txt"), &fault);
  EXPECT_EQ(fault, "");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].path, longPath);
  EXPECT_EQ(GroupFault(records[0].problems), "") << testing::PrintToString(records[0].problems);
  std::smatch m;
  const std::regex smaller(R"(# File smaller than expected  \(([0-9,]+) < ([0-9,]+) frames\)\.)");
  ASSERT_TRUE(std::regex_match(records[0].problems[0], m, smaller))
      << testing::PrintToString(records[0].problems);
  EXPECT_EQ(m[2].str(), Grouped(kFrames)) << "the header's count";
  // The console shows the same line under the file's own.
  ASSERT_LT(files[0].row + 1, lines.size());
  EXPECT_EQ(Trim(lines[files[0].row + 1]), records[0].problems[0].substr(2));
}

// ---- 3. Folders the search cannot read, or that vanish while it runs -------------------------

TEST(Hardening, UnreadableSubFolderContributesNothingAndTheRunGoesOn) {
  fixtures::TempDir dir;
  const std::string lib = dir.path();
  MakeDir(lib + "/open");
  MakeDir(lib + "/locked");
  MakeDir(lib + "/locked/deeper");
  WriteSample(lib + "/open/one.wv", "int16", 8820, 3);
  WriteSample(lib + "/open/two.wv", "int16", 8820, 4);
  WriteSample(lib + "/locked/bad.wv", "wrong-md5", 8820, 5);
  WriteSample(lib + "/locked/deeper/bad.wv", "truncated", 30000, 6);
  HandOver(lib);
  ASSERT_EQ(::chmod((lib + "/locked").c_str(), 0), 0);
  ModeRestore restore{lib + "/locked", 0755};
  const uid_t uid = UnprivilegedUid();
  if (uid == 0 && ::access((lib + "/locked").c_str(), R_OK) == 0)
    GTEST_SKIP() << "this user reads folders of mode 000";

  const RunResult r = RunQuillbrook({.args = {lib}, .uid = uid});
  ASSERT_TRUE(r.exited) << "signal " << r.signal;
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(r.err, "") << "an unreadable folder is skipped silently";
  EXPECT_EQ(FoundCount(r.out), 2) << r.out;
  EXPECT_THAT(r.out, Not(HasSubstr("locked")));
  const auto files = FileLines(Lines(r.out));
  ASSERT_EQ(files.size(), 2u);
  EXPECT_TRUE(files[0].ok && files[1].ok) << r.out;
  EXPECT_THAT(r.out, HasSubstr(" All files check out.\n"));
  bool exists = true;
  ReadFile(lib + "/BadFiles.txt", &exists);
  EXPECT_FALSE(exists);
}

TEST(Hardening, FoldersRemovedDuringTheSearchCostOnlyTheirOwnFiles) {
  fixtures::TempDir dir;
  const std::string lib = dir.path() + "/lib";
  MakeDir(lib);
  const std::string sample = dir.path() + "/sample.wv";
  WriteSample(sample, "int16", 2205, 3);
  // 60 folders of 50 sub-folders: a search long enough to be caught in the middle. Two
  // sub-folders of each hold a file.
  constexpr int kOuter = 60, kInner = 50;
  std::set<std::string> all;
  for (int a = 0; a < kOuter; ++a) {
    char outer[16];
    std::snprintf(outer, sizeof outer, "/a%02d", a);
    MakeDir(lib + outer);
    for (int b = 0; b < kInner; ++b) {
      char inner[16];
      std::snprintf(inner, sizeof inner, "/b%02d", b);
      const std::string folder = lib + outer + inner;
      MakeDir(folder);
      if (b == 0 || b == kInner / 2) {
        Link(sample, folder + "/x.wv");
        all.insert(folder + "/x.wv");
      }
    }
  }
  // The outer folders in the order the file system lists them, which a search follows.
  std::map<std::string, int> listingOrder;
  if (DIR* d = ::opendir(lib.c_str())) {
    while (const dirent* item = ::readdir(d)) {
      if (item->d_name[0] == '.') continue;
      listingOrder.emplace(lib + "/" + item->d_name, static_cast<int>(listingOrder.size()));
    }
    ::closedir(d);
  }
  ASSERT_EQ(listingOrder.size(), static_cast<size_t>(kOuter));
  auto outerOf = [&](const std::string& path) { return path.substr(0, lib.size() + 4); };
  // The position in the listing order of the outer folder a path is in; -1 for none.
  auto positionOf = [&](const std::vector<std::string>& open) {
    return open.empty() || !listingOrder.count(outerOf(open[0])) ? -1
                                                                 : listingOrder[outerOf(open[0])];
  };

  RunResult r;
  std::set<std::string> removed;  // outer folders taken away
  std::string caughtIn;
  for (int attempt = 0; attempt < 8 && caughtIn.empty(); ++attempt) {
    BackgroundRun run({.args = {lib}});
    ASSERT_GT(run.pid(), 0);
    // Catch the search with a folder of the middle half open: then it is surely mid-way.
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < deadline && ProcessState(run.pid()) != 'Z' &&
           run.Output().find(" found.") == std::string::npos) {
      const int at = positionOf(OpenFoldersBelow(run.pid(), lib));
      if (at < kOuter / 4) {
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        continue;
      }
      if (at >= 3 * kOuter / 4) break;  // too late for this run
      ASSERT_TRUE(StopAndWait(run));
      const auto open = OpenFoldersBelow(run.pid(), lib);
      const int stoppedAt = positionOf(open);
      if (stoppedAt >= kOuter / 4 && stoppedAt < 3 * kOuter / 4) {
        caughtIn = open[0];
        break;
      }
      ASSERT_TRUE(run.Signal(SIGCONT));
    }
    if (caughtIn.empty()) continue;  // the search got away: try again
    // Take away the outer folder being searched right now and every odd one, so that some
    // go before the search reaches them and some after it listed their files.
    removed.insert(outerOf(caughtIn));
    for (int a = 1; a < kOuter; a += 2) {
      char outer[16];
      std::snprintf(outer, sizeof outer, "/a%02d", a);
      removed.insert(lib + outer);
    }
    for (const std::string& folder : removed) RemoveTree(folder);
    ASSERT_TRUE(run.Signal(SIGCONT));
    r = run.Wait();
  }
  ASSERT_FALSE(caughtIn.empty()) << "the search could not be caught in the middle";

  ASSERT_TRUE(r.exited) << "signal " << r.signal;
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  std::set<std::string> kept, gone;
  for (const std::string& path : all) (removed.count(outerOf(path)) ? gone : kept).insert(path);

  const auto lines = Lines(r.out);
  const auto files = FileLines(lines);
  const int found = FoundCount(r.out);
  ASSERT_EQ(static_cast<int>(files.size()), found) << r.out;
  std::set<std::string> listedGone;
  for (size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(files[i].number, static_cast<int>(i) + 1);
    EXPECT_EQ(files[i].count, found);
    ASSERT_EQ(all.count(files[i].path), 1u) << files[i].path;
    if (kept.count(files[i].path)) {
      EXPECT_TRUE(files[i].ok) << lines[files[i].row];
    } else {
      // Listed before its folder went: it cannot be opened any more.
      listedGone.insert(files[i].path);
      EXPECT_FALSE(files[i].ok);
      ASSERT_LT(files[i].row + 1, lines.size());
      EXPECT_EQ(Trim(lines[files[i].row + 1]), "Couldn't open!");
    }
  }
  std::set<std::string> listed;
  for (const FileLine& f : files) listed.insert(f.path);
  for (const std::string& path : kept) EXPECT_EQ(listed.count(path), 1u) << "lost: " << path;

  // Caught mid-way, some removed folders had been searched and some not.
  ASSERT_GT(listedGone.size(), 0u) << "caught in " << caughtIn;
  EXPECT_LT(listedGone.size(), gone.size()) << "caught in " << caughtIn;
  EXPECT_THAT(r.out, HasSubstr("* " + std::to_string(listedGone.size()) +
                               (listedGone.size() == 1 ? " file is bad.\n" : " files are bad.\n")));
  std::string fault;
  const auto records = ParseList(ReadFile(lib + "/BadFiles.txt"), &fault);
  EXPECT_EQ(fault, "");
  std::set<std::string> recorded;
  for (const Record& record : records) {
    recorded.insert(record.path);
    EXPECT_EQ(record.problems,
              (std::vector<std::string>{"# Couldn't open!", "# (\"can't open file\")"}));
  }
  EXPECT_EQ(recorded, listedGone);
}

// ---- 4. An interrupt in the middle of a run -------------------------------------------------

// A library slow enough to interrupt: forty files of twenty seconds, most of them bad in one,
// two or three problem groups, as hard links of four distinct files.
struct SlowLibrary {
  fixtures::TempDir dir;
  std::string lib;
  int files = 0;

  void Make() {
    lib = dir.path() + "/lib";
    MakeDir(lib);
    const char* kinds[] = {"wrong-md5", "truncated", "flipped-byte", "int16"};
    for (int k = 0; k < 4; ++k) {
      WriteSample(dir.path() + "/" + std::to_string(k) + ".wv", kinds[k], 20 * 44100,
                  static_cast<uint32_t>(10 + k));
    }
    for (files = 0; files < 40; ++files) {
      char name[32];
      std::snprintf(name, sizeof name, "/t%02d.wv", files);
      Link(dir.path() + "/" + std::to_string(files % 4) + ".wv", lib + name);
    }
  }
  std::string ListPath() const { return lib + "/BadFiles.txt"; }
};

// Polls the list until it holds `count` complete records; returns what it read then.
std::string WaitForRecords(const std::string& path, size_t count, int seconds) {
  const auto deadline = Clock::now() + std::chrono::seconds(seconds);
  std::string list, fault;
  while (Clock::now() < deadline) {
    list = ReadFile(path);
    const auto records = ParseList(list, &fault);
    size_t complete = 0;
    for (const Record& record : records) complete += GroupFault(record.problems).empty();
    if (complete >= count) return list;
    SleepMs(2);
  }
  return list;
}

// What an interrupted run must leave: the list read before the interrupt, still whole at its
// start; every line complete; every record complete up to its last problem group.
void ExpectListSurvives(const std::string& before, const std::string& after, int files) {
  EXPECT_TRUE(after.starts_with(before)) << "records written before the interrupt were lost";
  std::string fault;
  const auto records = ParseList(after, &fault);
  EXPECT_EQ(fault, "");
  EXPECT_GE(records.size(), 4u);
  EXPECT_LT(records.size(), static_cast<size_t>(files)) << "the run was not interrupted";
  std::set<std::string> paths;
  for (size_t i = 0; i < records.size(); ++i) {
    const Record& record = records[i];
    EXPECT_TRUE(paths.insert(record.path).second) << "listed twice: " << record.path;
    // The record being written when the signal came may stop inside a group; the test below
    // holds that case to account.
    const Tail tail = i + 1 == records.size() ? Tail::MayBeCut : Tail::Whole;
    EXPECT_EQ(GroupFault(record.problems, tail), "")
        << record.path << ": " << testing::PrintToString(record.problems);
  }
}

TEST(Hardening, InterruptMidRunWithOutputToAPipeKeepsEveryRecordSoFar) {
  SlowLibrary library;
  library.Make();
  BackgroundRun run({.args = {library.lib}});
  ASSERT_GT(run.pid(), 0);
  const std::string before = WaitForRecords(library.ListPath(), 4, 60);
  ASSERT_TRUE(run.Signal(SIGINT));
  const RunResult r = run.Wait();
  ASSERT_FALSE(r.exited) << "exit code " << r.exitCode << "\n" << r.out;
  EXPECT_EQ(r.signal, SIGINT);
  EXPECT_THAT(r.out, Not(HasSubstr("bad.\n")));
  const std::string after = ReadFile(library.ListPath());
  ExpectListSurvives(before, after, library.files);

  // Every verdict the console had shown as settled is in the list as well.
  std::string fault;
  std::set<std::string> recorded;
  for (const Record& record : ParseList(after, &fault)) recorded.insert(record.path);
  for (const FileLine& f : FileLines(Lines(r.out))) {
    if (!f.ok) {
      EXPECT_EQ(recorded.count(f.path), 1u) << "shown bad but not listed: " << f.path;
    }
  }
}

// Each problem group reaches the disk whole, so an interrupt at any moment leaves the record
// being written complete up to its last group. Watches the list through a run of bad files of
// one kind and interrupts the run as soon as a group is seen half written.
TEST(Hardening, InterruptWhileAProblemGroupIsWrittenLeavesNoHalfGroup) {
  struct Row {
    const char* kind;  ///< a fixture kind, or empty for a file that cannot be opened
    std::vector<std::string> groupStarts;  ///< lines that begin a group but do not end it
  };
  const Row rows[] = {
      {"wrong-md5", {"#   md5: ", "#  data: "}},
      {"", {"# Couldn't open!"}},
  };
  constexpr int kFiles = 30;
  for (const Row& row : rows) {
    SCOPED_TRACE(*row.kind ? row.kind : "cannot be opened");
    fixtures::TempDir dir;
    const std::string lib = dir.path() + "/lib";
    MakeDir(lib);
    const std::string sample = dir.path() + "/sample.wv";
    if (*row.kind) {
      WriteSample(sample, row.kind, 4410, 3);
    } else {
      std::string error;
      ASSERT_TRUE(fixtures::WriteNotWavpack(sample, &error)) << error;
    }
    for (int i = 0; i < kFiles; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "/t%02d.wv", i);
      Link(sample, lib + name);
    }
    const std::string listPath = lib + "/BadFiles.txt";

    BackgroundRun run({.args = {lib}});
    ASSERT_GT(run.pid(), 0);
    std::string halfGroup;
    off_t size = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(120);
    while (halfGroup.empty() && Clock::now() < deadline && ProcessState(run.pid()) != 'Z') {
      struct stat st;
      if (::stat(listPath.c_str(), &st) != 0 || st.st_size == size) {
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        continue;
      }
      size = st.st_size;
      const std::string list = ReadFile(listPath);
      if (list.size() < 2 || !list.ends_with("\r\n")) continue;
      const size_t start = list.rfind("\r\n", list.size() - 3);
      std::string last = list.substr(start == std::string::npos ? 0 : start + 2);
      last.resize(last.size() - 2);
      for (const std::string& groupStart : row.groupStarts) {
        if (!last.starts_with(groupStart)) continue;
        run.Signal(SIGINT);
        halfGroup = last;
      }
    }
    const RunResult r = run.Wait();
    EXPECT_EQ(halfGroup, "") << "a problem group was on disk half written";
    std::string fault;
    const auto records = ParseList(ReadFile(listPath), &fault);
    EXPECT_EQ(fault, "");
    for (const Record& record : records) {
      EXPECT_EQ(GroupFault(record.problems), "")
          << record.path << ": " << testing::PrintToString(record.problems);
    }
    if (halfGroup.empty()) {
      EXPECT_TRUE(r.exited && r.exitCode == 0) << "signal " << r.signal;
      EXPECT_EQ(records.size(), static_cast<size_t>(kFiles));
    } else {
      EXPECT_EQ(r.signal, SIGINT);
    }
  }
}

bool HasMode(const std::string& modes, const std::string& mode) {
  return std::regex_search(modes, std::regex("(^|[ ;\n])" + mode + "([ ;\n]|$)"));
}

TEST(Hardening, InterruptInATerminalRestoresTheCursorAndTheTerminalModes) {
  if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "no tmux";
  SlowLibrary library;
  library.Make();
  const std::string small = library.dir.path() + "/small";
  MakeDir(small);
  WriteSample(small + "/one.wv", "int16", 4410, 21);
  // The shell survives the interrupts and reports each run's status and the modes after it;
  // it starts the second run only when told to.
  const std::string script = library.dir.path() + "/run.sh";
  const std::string binary = std::string("'") + QB_BINARY + "' ";
  std::string text = "trap 'true' INT\n";
  text += binary + "'" + library.lib + "'; echo \"FIRST $?\"\n";
  text += "stty -a | tr '\\n' ' '; echo; echo FIRST-MODES\n";
  text += "read -r go\n";
  text += binary + "'" + small + "'; echo \"SECOND $?\"\n";
  text += "stty -a | tr '\\n' ' '; echo; echo SECOND-MODES\n";
  text += "sleep 600\n";
  ASSERT_TRUE(fixtures::WriteFile(script, text, nullptr));

  Tmux tmux;
  tmux.Run("new-session -d -s qb -x 100 -y 30 \"exec bash '" + script + "'\"");
  // Mid-run: the cursor is hidden while files are being checked.
  const std::string before = WaitForRecords(library.ListPath(), 4, 60);
  EXPECT_EQ(tmux.Run("display -p -t qb '#{cursor_flag}'"), "0\n");
  tmux.Run("send-keys -t qb C-c");
  ASSERT_TRUE(tmux.WaitFor("FIRST-MODES", 30)) << tmux.History();
  EXPECT_THAT(tmux.History(), HasSubstr("FIRST 130")) << "ended by SIGINT";
  EXPECT_THAT(tmux.History(), Not(HasSubstr("bad.")));
  ExpectListSurvives(before, ReadFile(library.ListPath()), library.files);
  EXPECT_EQ(tmux.Run("display -p -t qb '#{cursor_flag}'"), "1\n") << "cursor shown again";
  std::string modes = tmux.History();
  modes = modes.substr(0, modes.find("FIRST-MODES"));
  modes = modes.substr(modes.rfind("FIRST 130"));
  EXPECT_TRUE(HasMode(modes, "icanon") && HasMode(modes, "echo")) << modes;
  tmux.Run("send-keys -t qb go Enter");

  // At the key prompt the terminal is in its no-echo, key-at-a-time mode; an interrupt there
  // must put the line mode back.
  ASSERT_TRUE(tmux.WaitFor("Press any key to exit.", 60)) << tmux.History();
  bool raw = false;
  for (int i = 0; i < 100 && !raw; ++i, SleepMs(50)) raw = HasMode(tmux.TerminalModes(), "-icanon");
  ASSERT_TRUE(raw) << tmux.TerminalModes();
  tmux.Run("send-keys -t qb C-c");
  ASSERT_TRUE(tmux.WaitFor("SECOND-MODES", 30)) << tmux.History();
  EXPECT_THAT(tmux.History(), HasSubstr("SECOND 130"));
  EXPECT_EQ(tmux.Run("display -p -t qb '#{cursor_flag}'"), "1\n");
  const std::string after = tmux.TerminalModes();
  EXPECT_TRUE(HasMode(after, "icanon") && HasMode(after, "echo")) << after;
}

// ---- 5. Twenty thousand files ---------------------------------------------------------------

TEST(Hardening, TwentyThousandFilesAreEachJudgedOnceInOrder) {
  constexpr int kFolders = 20, kPerFolder = 1000, kFiles = kFolders * kPerFolder;
  constexpr int kBadEvery = 50;  // 400 bad files
  fixtures::TempDir dir;
  const std::string lib = dir.path() + "/lib";
  MakeDir(lib);
  const std::string good = dir.path() + "/good.wv", bad = dir.path() + "/bad.wv";
  WriteSample(good, "int16", 2205, 3);
  fixtures::Expected wrong;
  WriteSample(bad, "wrong-md5", 2205, 4, &wrong);
  std::set<std::string> badPaths;
  std::set<std::string> all;
  for (int d = 0; d < kFolders; ++d) {
    char folder[16];
    std::snprintf(folder, sizeof folder, "/d%02d", d);
    MakeDir(lib + folder);
    for (int f = 0; f < kPerFolder; ++f) {
      char name[16];
      std::snprintf(name, sizeof name, "/f%04d.wv", f);
      const std::string path = lib + folder + name;
      const bool isBad = (d * kPerFolder + f) % kBadEvery == 7;
      Link(isBad ? bad : good, path);
      all.insert(path);
      if (isBad) badPaths.insert(path);
    }
  }

  const auto start = Clock::now();
  const RunResult r = RunQuillbrook({.args = {lib}, .timeoutSeconds = 600});
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("[ info     ] %d files checked in %.1f s\n", kFiles, seconds);
  ASSERT_TRUE(r.exited) << "signal " << r.signal;
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(FoundCount(r.out), kFiles);

  const auto lines = Lines(r.out);
  const auto files = FileLines(lines);
  ASSERT_EQ(files.size(), static_cast<size_t>(kFiles));
  std::set<std::string> seen;
  int ok = 0;
  for (int i = 0; i < kFiles; ++i) {
    const FileLine& f = files[static_cast<size_t>(i)];
    ASSERT_EQ(f.number, i + 1) << lines[f.row];
    ASSERT_EQ(f.count, kFiles);
    ASSERT_TRUE(seen.insert(f.path).second) << "judged twice: " << f.path;
    ASSERT_EQ(all.count(f.path), 1u) << f.path;
    ASSERT_EQ(f.ok, badPaths.count(f.path) == 0) << lines[f.row];
    if (f.ok) {
      ++ok;
      continue;
    }
    ASSERT_LT(f.row + 3, lines.size());
    EXPECT_EQ(Trim(lines[f.row + 1]), "md5: " + fixtures::Hex(wrong.storedDigest));
    EXPECT_THAT(lines[f.row + 2], HasSubstr("data: "));
    EXPECT_EQ(Trim(lines[f.row + 3]), "Data didn't match stored MD5 hash.");
  }
  EXPECT_EQ(ok + static_cast<int>(badPaths.size()), kFiles);

  std::string fault;
  const auto records = ParseList(ReadFile(lib + "/BadFiles.txt"), &fault);
  EXPECT_EQ(fault, "");
  std::set<std::string> recorded;
  for (const Record& record : records) {
    EXPECT_TRUE(recorded.insert(record.path).second) << "listed twice: " << record.path;
    ASSERT_EQ(record.problems.size(), 3u) << record.path;
    EXPECT_EQ(record.problems[0], "#   md5: " + fixtures::Hex(wrong.storedDigest));
    EXPECT_EQ(GroupFault(record.problems), "");
  }
  EXPECT_EQ(recorded, badPaths);

  // The end of the display: the rule, the count, where the list is, the scan time.
  const std::string summary = "____________________________________________\n\n* " +
                              std::to_string(badPaths.size()) + " files are bad.\n" +
                              " Bad files are listed in '" + lib + "/BadFiles.txt'.\n";
  EXPECT_THAT(r.out, HasSubstr(summary));
  EXPECT_THAT(r.out, HasSubstr("\n Scan time:  "));
}

}  // namespace
