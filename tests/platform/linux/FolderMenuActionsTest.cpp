// The file-manager actions run for real, with fake terminal emulators that record their
// arguments, and the quoting that keeps a program path from running anything else.
#include "platform/linux/FolderMenuActions.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fixtures/ArgumentRecords.h"
#include "fixtures/Fixtures.h"

namespace fs = std::filesystem;

namespace {

// A program path that would run something else if any layer of quoting were wrong.
const std::string kNastyPath =
    "/opt/q'b \"$(touch PWNED)\" `touch PWNED2` $HOME \\ \\\\ %f %% %1 ;&|*?[a]<>~#\n\tx/-quill "
    "brook";

TEST(ServiceMenuTest, PathThatNoDesktopEntryCanHoldIsRefused) {
  std::string entry;
  EXPECT_FALSE(ServiceMenu("/opt/\xff\xfe/quillbrook", entry));
  EXPECT_FALSE(ServiceMenu("/opt/a\x01/quillbrook", entry));
  EXPECT_TRUE(ServiceMenu(kNastyPath, entry));
}

// Splits a desktop entry's Exec value the way the Desktop Entry format defines it: the string
// escapes first, then arguments with double-quote quoting, then the field codes (%f is the
// file). Returns false on anything the format does not allow.
bool ParseExec(const std::string& value, const std::string& file, std::vector<std::string>& argv) {
  std::string text;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\') {
      text += value[i];
      continue;
    }
    if (++i == value.size()) return false;
    switch (value[i]) {
      case 's': text += ' '; break;
      case 'n': text += '\n'; break;
      case 't': text += '\t'; break;
      case 'r': text += '\r'; break;
      case '\\': text += '\\'; break;
      default: return false;
    }
  }
  const std::string reserved = " \t\n\"'\\><~|&;$*?#()`";
  argv.clear();
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    std::string arg;
    if (text[i] == '"') {
      for (++i;; ++i) {
        if (i >= text.size()) return false;
        const char c = text[i];
        if (c == '"') {
          ++i;
          break;
        }
        if (c == '\\') {
          if (++i >= text.size()) return false;
          if (std::string("\"`$\\").find(text[i]) == std::string::npos) return false;
          arg += text[i];
        } else if (c == '$' || c == '`') {
          return false;  // must be escaped inside quotes
        } else if (c == '%') {
          if (++i >= text.size() || text[i] != '%') return false;  // no field codes in quotes
          arg += '%';
        } else {
          arg += c;
        }
      }
      if (i < text.size() && text[i] != ' ') return false;
    } else {
      for (; i < text.size() && text[i] != ' '; ++i) {
        const char c = text[i];
        if (reserved.find(c) != std::string::npos) return false;
        if (c == '%') {
          if (++i >= text.size()) return false;
          if (text[i] == '%') {
            arg += '%';
          } else if (text[i] == 'f') {
            arg += file;
          } else {
            return false;
          }
        } else {
          arg += c;
        }
      }
    }
    argv.push_back(arg);
  }
  return true;
}

std::string ExecLine(const std::string& entry) {
  const size_t action = entry.find("[Desktop Action quillbrook]\n");
  if (action == std::string::npos) return {};
  const size_t exec = entry.find("\nExec=", action);
  if (exec == std::string::npos) return {};
  const size_t end = entry.find('\n', exec + 1);
  return entry.substr(exec + 6, end - exec - 6);
}

class ActionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bin_ = temp_.path() + "/bin";
    records_ = temp_.path() + "/records";
    work_ = temp_.path() + "/work";
    for (const std::string& d : {bin_, records_, work_}) fs::create_directories(d);
    fs::create_symlink("/bin/sh", bin_ + "/sh");
  }

  // Only these terminals are installed, and nothing is recorded yet.
  void StartOver(const std::vector<std::string>& terminals) {
    fs::remove_all(bin_);
    fs::create_directories(bin_);
    fs::create_symlink("/bin/sh", bin_ + "/sh");
    for (const std::string& t : terminals) AddTerminal(t);
    fs::remove_all(records_);
    fs::create_directories(records_);
  }

  // A terminal emulator that writes its name and arguments, NUL-separated, to a record file.
  void AddTerminal(const std::string& name) {
    const std::string path = bin_ + "/" + name;
    std::ofstream(path) << "#!/bin/sh\n"
                           "{ printf '%s\\0' \"${0##*/}\"; for a do printf '%s\\0' \"$a\"; done; } "
                           "> \"$RECORDS/.$$\" && /bin/mv \"$RECORDS/.$$\" \"$RECORDS/$$\"\n";
    ::chmod(path.c_str(), 0755);
  }

  // Runs argv (argv[0] looked up in the fake PATH) in the work folder and waits for it.
  int Execute(const std::vector<std::string>& argv) {
    const pid_t child = ::fork();
    if (child == 0) {
      if (::chdir(work_.c_str()) != 0) ::_exit(126);
      ::clearenv();
      ::setenv("PATH", bin_.c_str(), 1);
      ::setenv("RECORDS", records_.c_str(), 1);
      ::setenv("HOME", "/nonexistent-home", 1);
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      ::execvp(args[0], args.data());
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The records of `count` terminal starts, each as its argument list; waits for terminals
  // that the script started in the background.
  std::vector<std::vector<std::string>> Records(size_t count) {
    return fixtures::ArgumentRecords(records_, count, true);
  }

  void ExpectNothingInjected() {
    for (const char* name : {"PWNED", "PWNED2"}) {
      EXPECT_FALSE(fs::exists(work_ + "/" + name));
      EXPECT_FALSE(fs::exists(temp_.path() + "/" + name));
    }
  }

  fixtures::TempDir temp_;
  std::string bin_, records_, work_;
};

struct TerminalRow {
  std::vector<std::string> installed;
  std::vector<std::string> expected;  // the record before the program and the folder
};

const TerminalRow kTerminalRows[] = {
    {{"x-terminal-emulator", "xterm", "konsole"}, {"x-terminal-emulator", "-e"}},
    {{"xdg-terminal-exec", "gnome-terminal"}, {"xdg-terminal-exec"}},
    {{"konsole", "xterm"}, {"konsole", "-e"}},
    {{"gnome-terminal", "xterm"}, {"gnome-terminal", "--"}},
    {{"xterm"}, {"xterm", "-e"}},
};

TEST_F(ActionTest, ScriptStartsTheProgramOnEachSelectedFolder) {
  const std::string folder = "/music/it's \"$(touch PWNED)\" `touch PWNED2`\n-x %1 \\";
  const std::string script = temp_.path() + "/Quillbrook";
  std::ofstream(script) << NautilusScript(kNastyPath);
  ::chmod(script.c_str(), 0755);
  for (const TerminalRow& row : kTerminalRows) {
    SCOPED_TRACE(row.installed[0]);
    StartOver(row.installed);

    ASSERT_EQ(Execute({script, folder, "relative dir"}), 0);
    std::vector<std::vector<std::string>> expected;
    for (const std::string& f : {folder, work_ + "/relative dir"}) {
      std::vector<std::string> record = row.expected;
      record.push_back(kNastyPath);
      record.push_back(f);
      expected.push_back(record);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Records(2), expected);
  }
  ExpectNothingInjected();
}

TEST_F(ActionTest, ScriptWithoutSelectionUsesTheOpenFolder) {
  AddTerminal("x-terminal-emulator");
  const std::string script = temp_.path() + "/Quillbrook";
  std::ofstream(script) << NautilusScript("/opt/qb/quillbrook");
  ::chmod(script.c_str(), 0755);
  ASSERT_EQ(Execute({script}), 0);
  EXPECT_EQ(Records(1), (std::vector<std::vector<std::string>>{
                            {"x-terminal-emulator", "-e", "/opt/qb/quillbrook", work_}}));
}

TEST_F(ActionTest, ServiceMenuStartsTheProgramOnTheClickedFolder) {
  std::string entry;
  ASSERT_TRUE(ServiceMenu(kNastyPath, entry));
  EXPECT_NE(entry.find("\nMimeType=inode/directory;\n"), std::string::npos);
  EXPECT_NE(entry.find("\nActions=quillbrook;\n"), std::string::npos);
  const std::string exec = ExecLine(entry);
  // A raw line break would end the value early.
  EXPECT_EQ(exec.find('\n'), std::string::npos);
  const std::string folder = "/music/a \"$(touch PWNED)\" %f `touch PWNED2`\n";
  std::vector<std::string> argv;
  ASSERT_TRUE(ParseExec(exec, folder, argv)) << exec;
  for (const TerminalRow& row : kTerminalRows) {
    SCOPED_TRACE(row.installed[0]);
    StartOver(row.installed);
    ASSERT_EQ(Execute(argv), 0);
    std::vector<std::string> expected = row.expected;
    expected.push_back(kNastyPath);
    expected.push_back(folder);
    EXPECT_EQ(Records(1), std::vector<std::vector<std::string>>{expected});
  }
  ExpectNothingInjected();
}

TEST(DesktopQuotingTest, EscapesFollowTheFormat) {
  struct Row {
    std::string text, quoted, escaped;
  };
  const Row rows[] = {
      {"plain", "\"plain\"", "\"plain\""},
      {"a b", "\"a b\"", "\"a b\""},
      {"$x", "\"\\$x\"", "\"\\\\$x\""},
      {"`", "\"\\`\"", "\"\\\\`\""},
      {"\"", "\"\\\"\"", "\"\\\\\"\""},
      {"\\", "\"\\\\\"", "\"\\\\\\\\\""},  // four backslashes stand for one
      {"100%", "\"100%%\"", "\"100%%\""},
      {"a\nb", "\"a\nb\"", "\"a\\nb\""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(DesktopExecQuote(row.text), row.quoted) << row.text;
    EXPECT_EQ(DesktopStringEscape(DesktopExecQuote(row.text)), row.escaped) << row.text;
  }
  EXPECT_EQ(ShellQuote("it's"), "'it'\\''s'");
}

}  // namespace
