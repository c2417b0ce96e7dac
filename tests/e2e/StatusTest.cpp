// What a script sees of a run: its status tells "ran" (0), "could not run" (2) and "killed"
// (the signal) apart, and the lines that say why a run failed or stopped are on standard error
// when standard output is not a terminal.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <regex>
#include <string>
#include <vector>

#include "e2e/BadList.h"
#include "e2e/Faults.h"
#include "e2e/Runner.h"
#include "fixtures/Fixtures.h"

namespace e2e {
namespace {

using testing::HasSubstr;
using testing::Not;

constexpr int kCouldNotRun = 2;

// lib/ with a good and two bad files.
struct SmallLibrary {
  fixtures::TempDir dir;
  std::string lib = dir.path() + "/lib";
  void Make() {
    MakeDir(lib);
    for (const char* kind : {"int16", "wrong-md5", "truncated"}) {
      WriteSample(lib + "/" + kind + ".wv", kind, 4410, 3);
    }
  }
};

TEST(Status, RunsThatEndTellByTheirStatusAndSayWhyOnStandardError) {
  SmallLibrary library;
  library.Make();
  const std::string lib = library.lib;
  const std::string missing = library.dir.path() + "/missing";
  const std::string noTmp = library.dir.path() + "/no-tmp";
  // Where the list of several paths goes.
  const std::string tmp = "TMPDIR=" + library.dir.path();
  struct Row {
    const char* what;
    RunOptions run;
    int status;
    std::string err;     // standard error, exactly
    std::string out;     // a line standard output holds
    std::string notOut;  // what it must not hold
    bool listInFolder;   // lib/BadFiles.txt is left behind
  };
  const Row rows[] = {
      {"a path that is no file or folder",
       {.args = {missing}},
       kCouldNotRun,
       "Invalid path '" + missing + "'\n",
       " __",
       "Invalid",
       false},
      {"one bad path among several: nothing is checked",
       {.args = {lib + "/int16.wv", missing, lib}},
       kCouldNotRun,
       "Invalid path '" + missing + "'\n",
       " __",
       ".wv",
       false},
      {"a list that cannot be created",
       {.args = {lib + "/wrong-md5.wv"}, .env = {"TMPDIR=" + noTmp}},
       kCouldNotRun,
       "Couldn't open '" + noTmp + "/TEMP_BadFiles.txt' (no such file or directory) - aborting\n",
       " Checking file:",
       "Couldn't",
       false},
      {"a full disk",
       {.args = {lib}, .fileSizeLimit = 100},
       kCouldNotRun,
       "\nError writing to BadFiles.txt - disk full?\n... aborting.\n",
       " .. 3 found.",
       "Error",
       true},
      {"bad files found", {.args = {lib}}, 0, "", "* 2 files are bad.", "check out", true},
      {"several paths, one bad file",
       {.args = {lib + "/int16.wv", lib + "/truncated.wv"}, .env = {tmp}},
       0,
       "",
       "* 1 file is bad.",
       "check out",
       false},
      {"several paths, all good",
       {.args = {lib + "/int16.wv", lib + "/int16.wv"}, .env = {tmp}},
       0,
       "",
       " All files check out.",
       "* ",
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::remove((lib + "/BadFiles.txt").c_str());
    const RunResult r = RunQuillbrook(row.run);
    ASSERT_TRUE(r.exited) << "signal " << r.signal;
    EXPECT_EQ(r.exitCode, row.status) << r.out;
    EXPECT_EQ(r.err, row.err);
    EXPECT_THAT(r.out, HasSubstr(row.out));
    EXPECT_THAT(r.out, Not(HasSubstr(row.notOut)));
    bool listed = false;
    ReadFile(lib + "/BadFiles.txt", &listed);
    EXPECT_EQ(listed, row.listInFolder);
  }
}

// Slow enough to be stopped mid-run: twelve files of twenty seconds, every other one bad.
struct SlowLibrary {
  fixtures::TempDir dir;
  std::string lib = dir.path() + "/lib";
  void Make() {
    MakeDir(lib);
    WriteSample(dir.path() + "/good.wv", "int16", 20 * 44100, 1);
    WriteSample(dir.path() + "/bad.wv", "wrong-md5", 20 * 44100, 2);
    for (int i = 0; i < 12; ++i) {
      Link(dir.path() + (i % 2 ? "/bad.wv" : "/good.wv"),
           lib + "/t" + std::to_string(10 + i) + ".wv");
    }
  }
};

TEST(Status, AnInterruptedRunSaysHowFarItGotThenDiesByTheSignal) {
  SlowLibrary library;
  library.Make();
  const std::string list = library.lib + "/BadFiles.txt";
  const std::regex said(
      "Interrupted: ([0-9]+) of 12 files judged, ([0-9]+) bad so far\\. Bad "
      "files are listed in '" +
      library.lib + "/BadFiles\\.txt'\\.\n");
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    std::remove(list.c_str());
    BackgroundRun run({.args = {library.lib}});
    ASSERT_GT(run.pid(), 0);
    ASSERT_TRUE(run.WaitForOutput("   3/12:", 60)) << run.Output();
    ASSERT_TRUE(run.Signal(sig));
    const RunResult r = run.Wait();
    ASSERT_FALSE(r.exited) << "exit code " << r.exitCode;
    EXPECT_EQ(r.signal, sig);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(r.err, m, said)) << r.err;
    const int judged = std::stoi(m[1]);
    const int bad = std::stoi(m[2]);
    EXPECT_GE(judged, 2);
    EXPECT_LT(judged, 12);
    // The count is of the files judged before the signal; the one being listed then may be in
    // the list already.
    std::string fault;
    const size_t records = ParseList(ReadFile(list), &fault).size();
    EXPECT_TRUE(records == static_cast<size_t>(bad) || records == static_cast<size_t>(bad) + 1)
        << records << " records, " << bad << " said";
    EXPECT_THAT(r.out, Not(HasSubstr("Interrupted")));
  }
}

}  // namespace
}  // namespace e2e
