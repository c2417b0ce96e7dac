// The command line: --help and --version answer only as the exact first argument; everything
// else is the target as it always was.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <wavpack/wavpack.h>

#include <memory>
#include <regex>

#include "e2e/Runner.h"
#include "e2e/Shared.h"
#include "fixtures/Fixtures.h"

using e2e::BackgroundRun;
using e2e::ReadFile;
using e2e::RunOptions;
using e2e::RunQuillbrook;
using e2e::RunResult;
using testing::HasSubstr;
using testing::Not;

namespace {

// Runs the program with different first arguments and tells an option from a target by the output:
// an option gives its answer without the banner, a target gives the banner and then a check or a
// refusal. HelpFolder supplies a real folder named --help, so that a mix-up between the two would
// leave a list of bad files as evidence. The last test covers an answer that cannot be delivered.
constexpr int kFailedStatus = 2;
constexpr char kBanner[] = "- Quillbrook v2.0 BETA2 -";

// cwd/--help holds one good and one bad file.
struct HelpFolder {
  fixtures::TempDir cwd;
  // Built from cwd, so it must stay declared after it: members are initialised in the order of
  // declaration.
  std::string folder = cwd.path() + "/--help";

  // Kept out of a constructor because fatal assertions need a function returning void. They leave
  // only this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test as well.
  void Write() {
    std::string error;
    ASSERT_TRUE(fixtures::MakeDirs(folder, &error)) << error;
    for (const char* kind : {"int24", "wrong-md5"}) {
      fixtures::Expected e;
      ASSERT_TRUE(fixtures::WriteKind(*fixtures::FindKind(kind), folder, &e, &error)) << error;
    }
  }
};

TEST(CommandLine, HelpAndVersionAnswerAtOnceAndLeaveTheFolderAlone) {
  HelpFolder dir;
  ASSERT_NO_FATAL_FAILURE(dir.Write());
  // Matched against the entire output: two lines and nothing else. A suffix such as "~rc1" after
  // the three numbers is optional, and the library line must name the version this test is linked
  // with.
  const std::regex version("quillbrook [0-9]+\\.[0-9]+\\.[0-9]+(~[a-z0-9]+)?\nlibwavpack " +
                           std::string(WavpackGetLibraryVersionString()) + "\n");
  struct Case {
    std::vector<std::string> args;
    bool help;
  };
  // The first argument decides and the rest are ignored, so a missing folder after --help is no
  // error and --version wins when it comes first.
  const Case cases[] = {
      {{"--help"}, true},
      {{"--help", "/no/such/folder"}, true},
      {{"--help", "--version"}, true},
      {{"--version"}, false},
      {{"--version", "--help"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const RunResult r = RunQuillbrook({.args = c.args, .cwd = dir.cwd.path()});
    ASSERT_TRUE(r.exited) << "signal " << r.signal;
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_THAT(r.out, Not(HasSubstr(kBanner)));
    if (c.help) {
      EXPECT_THAT(r.out, testing::StartsWith("Usage: quillbrook [PATH]...\n"));
      // The system's own words: its temporary folder, its status of a failed run, its manual.
      for (const char* told : {"BadFiles.txt", "TEMP_BadFiles.txt", "$TMPDIR (or /tmp)",
                               "\n  2      ", "128+N", "./--help", "quillbrook(1)", "[PATH]..."}) {
        EXPECT_THAT(r.out, HasSubstr(told));
      }
      // Windows spellings such as %TEMP% and .exe must not slip into the help shown here.
      for (const char* foreign : {"911", "143", "%TEMP%", ".exe", ".\\--help"}) {
        EXPECT_THAT(r.out, Not(HasSubstr(foreign)));
      }
      for (const std::string& line : e2e::Lines(r.out)) EXPECT_LE(line.size(), 80u) << line;
    } else {
      EXPECT_TRUE(std::regex_match(r.out, version)) << r.out;
    }
  }
  // The folder holds a bad file, so checking it in any of the runs above would have left a list.
  bool exists = true;
  ReadFile(dir.folder + "/BadFiles.txt", &exists);
  EXPECT_FALSE(exists) << "the folder named --help was checked";
}

TEST(CommandLine, AFolderNamedHelpIsCheckedThroughAPath) {
  HelpFolder dir;
  ASSERT_NO_FATAL_FAILURE(dir.Write());
  // One relative and one absolute spelling. The first pass leaves its list in the folder, and the
  // second must still find 2 files and 1 bad one.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"./--help"}, {dir.folder}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    const RunResult r = RunQuillbrook({.args = args, .cwd = dir.cwd.path()});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_THAT(r.out, HasSubstr(kBanner));
    EXPECT_THAT(r.out, HasSubstr(" .. 2 found.\n"));
    EXPECT_THAT(r.out, HasSubstr("* 1 file is bad.\n"));
    // The path line must be followed directly by a problem line, which shows a complete record and
    // not just the name.
    EXPECT_THAT(ReadFile(dir.folder + "/BadFiles.txt"), HasSubstr("wrong-md5.wv\n#"));
  }
  // After the first argument, --version is a path like any other: none of that name is here.
  const RunResult r = RunQuillbrook({.args = {dir.folder, "--version"}, .cwd = dir.cwd.path()});
  EXPECT_EQ(r.exitCode, kFailedStatus);
  EXPECT_EQ(r.err, "Invalid path '--version'\n");
  // The first target is valid, yet no search result appears: one bad target refuses the run before
  // any folder is searched.
  EXPECT_THAT(r.out, Not(HasSubstr(" found.")));
}

TEST(CommandLine, EveryOtherFirstArgumentIsAPath) {
  fixtures::TempDir cwd;
  // Near misses in case, dashes, an added value or a trailing space. A lone "--" is not taken as
  // an end of options either.
  const std::vector<std::string> names{"-h",         "--HELP", "--help=yes", "-help",
                                       "--version ", "-V",     "--"};
  // The banner's animation takes seconds; the runs go side by side.
  std::vector<std::unique_ptr<BackgroundRun>> runs;
  for (const std::string& name : names) {
    runs.push_back(std::make_unique<BackgroundRun>(RunOptions{.args = {name}, .cwd = cwd.path()}));
  }
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    // Waiting in the order of names keeps each result paired with its argument, whichever run
    // finishes first.
    const RunResult r = runs[i]->Wait();
    EXPECT_EQ(r.exitCode, kFailedStatus);
    EXPECT_THAT(r.out, HasSubstr(kBanner));
    EXPECT_EQ(r.err, "Invalid path '" + names[i] + "'\n");
    EXPECT_THAT(r.out, Not(HasSubstr("Usage:")));
  }
}

TEST(CommandLine, AnAnswerThatCannotBeWrittenIsAFailure) {
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    const std::string status =
        e2e::Capture(std::string("'") + QB_BINARY + "' " + option + " >/dev/full; echo $?");
    EXPECT_EQ(status, std::to_string(kFailedStatus) + "\n");
  }
}

}  // namespace
