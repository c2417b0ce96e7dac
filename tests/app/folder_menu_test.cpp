/*
 * Checks how the program registers itself in the folder right-click menu, and that what it writes
 * really starts it. The FolderMenuTest cases call RegisterFolderMenu on a temporary data folder
 * with a message box that records, then compare the message, the stored command, the Nautilus
 * script and the service menu. The ActionTest cases run the generated script and Exec line in a
 * child process whose PATH holds only a shell and fake terminals, and read back the arguments
 * those terminals recorded. The last test checks the quoting functions by themselves.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/FolderMenu.h"
#include "fixtures/ArgumentRecords.h"
#include "platform/MessageBox.h"
#include "platform/RegistryStore.h"
#include "support/system/RegistryKey.h"
#include "support/text/Utf.h"

namespace fs = std::filesystem;

namespace {

// Compared as a whole, line breaks and the space before "just" included. Expected when no usable
// command was stored before; kUpdated differs from it only in the first sentence.
constexpr char16_t kCreated[] =
    u"I've created an Explorer shell extension for you.\n\nYou can now scan Wavpack folders with "
    u"right-click ->\n'Quillbrook' (as long as you keep the program\non your system).\n\nIf you "
    u"move the program to another drive or folder later,\n just run it again to update the "
    u"extension.\n";
// Expected when a readable, non-empty command was stored that is not exactly the present one.
constexpr char16_t kUpdated[] =
    u"I've updated the Explorer shell extension.\n\nYou can now scan Wavpack folders with "
    u"right-click ->\n'Quillbrook' (as long as you keep the program\non your system).\n\nIf you "
    u"move the program to another drive or folder later,\n just run it again to update the "
    u"extension.\n";

// A program path that would run something else if any layer of quoting were wrong.
const std::string kNastyPath =
    "/opt/q'b \"$(touch PWNED)\" `touch PWNED2` $HOME \\ \\\\ %f %% %1 ;&|*?[a]<>~#\n\tx/-quill "
    "brook";

// Lives as a fixture member, so each test gets its own folder, and the folder goes away with the
// fixture even when an assertion has failed.
class TempFolder {
 public:
  TempFolder() {
    // Has to be a writable array, since mkdtemp replaces the six X characters in place.
    char pattern[] = "/tmp/qb-menu-XXXXXX";
    path_ = ::mkdtemp(pattern);
  }
  ~TempFolder() { fs::remove_all(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

struct Shown {
  std::u16string title;
  std::u16string text;
  BoxIcon icon;
};

// Takes the place of a real dialog, so the tests neither wait for a click nor miss a message that
// should not have come.
class RecordingBox : public MessageBox {
 public:
  void Show(std::u16string_view title, std::u16string_view text, BoxIcon icon) override {
    // Copies both texts, because the views need not stay valid after the call returns.
    shown.push_back({std::u16string(title), std::u16string(text), icon});
  }
  std::vector<Shown> shown;
};

// A missing file reads as an empty string, so comparing with a non-empty expected text also proves
// that the file exists.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The command is the path in quotes followed by a quoted %1, seven characters more than the
// decoded path. The length limit test relies on that number.
std::u16string Command(const std::string& program) {
  std::u16string command = u"\"";
  command += DecodeBytes(program);
  command += u"\" \"%1\"";
  return command;
}

class FolderMenuTest : public ::testing::Test {
 protected:
  std::string DataHome() const { return temp_.path() + "/data"; }
  std::string ScriptPath() const { return DataHome() + "/nautilus/scripts/Quillbrook"; }
  std::string MenuPath() const { return DataHome() + "/kio/servicemenus/quillbrook.desktop"; }

  // Every input is passed in, so the result does not depend on the environment of the test run.
  // Repeated calls within a test share one data folder, as repeated starts of the program would.
  void Run(const std::string& program, bool desktop = true) {
    FolderMenuSetup setup;
    setup.desktopSession = desktop;
    setup.programPath = program;
    setup.dataHome = DataHome();
    setup.box = &box_;
    RegisterFolderMenu(setup);
  }

  // The stored command; empty when it cannot be read as a string.
  std::u16string Stored() {
    RegistryKey key(RegistryRoot::HKEY_CLASSES_ROOT, u"Folder\\shell\\Quillbrook\\command",
                    RegistryFolderIn(DataHome()));
    SharedString text;
    // A key that cannot be opened gives a marker text, which keeps it apart from a key that is
    // there but holds no readable command.
    if (!key.Open(KEY_READ)) return u"(unopenable)";
    key.ReadString(nullptr, text);
    return std::u16string(text.View());
  }

  // Writes the value below the RegistryKey layer, so a test can plant types and lengths that the
  // program itself would not store.
  void Store(uint32_t type, std::u16string_view text) {
    StoreKey key;
    ASSERT_TRUE(key.Open(RegistryFolderIn(DataHome()), RegistryRoot::HKEY_CLASSES_ROOT,
                         "Folder\\shell\\Quillbrook\\command", true));
    std::string bytes;
    // Each UTF-16 unit is written low byte first: a quote, 0x22, becomes the bytes 22 00.
    for (char16_t u : text) {
      bytes += static_cast<char>(u & 0xFF);
      bytes += static_cast<char>(u >> 8);
    }
    // The terminating zero unit is counted in the stored size, so 300 characters make 602 bytes.
    bytes.append(2, '\0');
    ASSERT_TRUE(key.WriteValue("", type, bytes.data(), static_cast<uint32_t>(bytes.size())));
  }

  TempFolder temp_;
  RecordingBox box_;
};

TEST_F(FolderMenuTest, OutsideADesktopSessionNothingHappens) {
  Run("/opt/qb/quillbrook", false);
  EXPECT_TRUE(box_.shown.empty());
  // Not even the data folder may be created, which rules out any trace of the store or the
  // actions.
  EXPECT_FALSE(fs::exists(DataHome()));
}

TEST_F(FolderMenuTest, FirstRunCreatesSecondIsSilentMovedProgramUpdates) {
  Run("/opt/qb/quillbrook");
  ASSERT_EQ(box_.shown.size(), 1u);
  EXPECT_EQ(box_.shown[0].title, u"Quillbrook:");
  EXPECT_EQ(box_.shown[0].text, kCreated);
  EXPECT_EQ(box_.shown[0].icon, BoxIcon::Exclamation);
  EXPECT_EQ(Stored(), u"\"/opt/qb/quillbrook\" \"%1\"");
  // Shows only that the file holds what NautilusScript returns. Whether that script works is
  // tested by running it in ActionTest.
  EXPECT_EQ(ReadFile(ScriptPath()), NautilusScript("/opt/qb/quillbrook"));
  std::string entry;
  ASSERT_TRUE(ServiceMenu("/opt/qb/quillbrook", entry));
  EXPECT_EQ(ReadFile(MenuPath()), entry);
  for (const std::string& path : {ScriptPath(), MenuPath()}) {
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type bits of st_mode. The script needs its execute bits, as Nautilus
    // runs it directly.
    EXPECT_EQ(st.st_mode & 0777, 0755u) << path;
  }

  // The stored command already matches, so the count of messages must stay at one.
  Run("/opt/qb/quillbrook");
  EXPECT_EQ(box_.shown.size(), 1u);

  // A new path makes the stored command differ, which must bring the update message and also
  // replace the script, not just the command.
  Run("/home/u/bin/quillbrook");
  ASSERT_EQ(box_.shown.size(), 2u);
  EXPECT_EQ(box_.shown[1].text, kUpdated);
  EXPECT_EQ(Stored(), u"\"/home/u/bin/quillbrook\" \"%1\"");
  EXPECT_EQ(ReadFile(ScriptPath()), NautilusScript("/home/u/bin/quillbrook"));
}

TEST_F(FolderMenuTest, StoredValueDecidesTheMessage) {
  struct Row {
    const char* what;
    uint32_t type;
    std::u16string stored;
    const char16_t* text;  // null: no message
  };
  const std::string program = "/opt/qb/quillbrook";
  // What counts as stored is what can be read as a plain string. The expandable string holds the
  // right command and the 300 characters are not empty, yet both lead to the "created" message.
  // The comparison is exact, so a change of case or one trailing blank means an update.
  const Row rows[] = {
      {"same command", REG_SZ, Command(program), nullptr},
      {"letter case differs", REG_SZ, u"\"/OPT/qb/quillbrook\" \"%1\"", kUpdated},
      {"empty string", REG_SZ, u"", kCreated},
      {"expandable string counts as empty", REG_EXPAND_SZ, Command(program), kCreated},
      {"unreadably long", REG_SZ, std::u16string(300, u'x'), kCreated},
      {"trailing blank", REG_SZ, Command(program) + u" ", kUpdated},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Only the messages are cleared. The data folder is kept from row to row, and Store overwrites
    // the one value that matters.
    box_.shown.clear();
    Store(row.type, row.stored);
    Run(program);
    if (row.text) {
      ASSERT_EQ(box_.shown.size(), 1u);
      EXPECT_EQ(box_.shown[0].text, row.text);
    } else {
      EXPECT_TRUE(box_.shown.empty());
    }
    // Holds for each row, the silent one included: whatever was there before, the right command is
    // readable afterwards.
    EXPECT_EQ(Stored(), Command(program));
  }
}

TEST_F(FolderMenuTest, UnwritableStoreIsSkippedSilently) {
  fs::create_directories(DataHome());
  // A plain file at this path stands in the way of the store's folder, so the key cannot be
  // created.
  std::ofstream(DataHome() + "/quillbrook") << "not a folder";
  Run("/opt/qb/quillbrook");
  EXPECT_TRUE(box_.shown.empty());
  // Without a store no action may be written either, or the menu would exist with no command on
  // record to compare with at the next start.
  EXPECT_FALSE(fs::exists(DataHome() + "/nautilus"));
  EXPECT_FALSE(fs::exists(DataHome() + "/kio"));
}

TEST_F(FolderMenuTest, NoMessageAndNoCommandWhenTheActionsCannotBeWritten) {
  fs::create_directories(DataHome());
  // Blocks the folder that the script belongs in, while the store itself stays writable.
  std::ofstream(DataHome() + "/nautilus") << "not a folder";
  Run("/opt/qb/quillbrook");
  EXPECT_TRUE(box_.shown.empty());
  // Empty, not "(unopenable)": the key was made but the command was left out. That is what lets
  // the next start count as a first run and try again.
  EXPECT_EQ(Stored(), u"");
  // Once the way is clear the next start does it all.
  fs::remove(DataHome() + "/nautilus");
  Run("/opt/qb/quillbrook");
  ASSERT_EQ(box_.shown.size(), 1u);
  EXPECT_EQ(box_.shown[0].text, kCreated);
}

TEST_F(FolderMenuTest, NoMessageWhenTheCommandCannotBeStored) {
  // 1017 characters of path make a command of 1024, one more than a value can hold.
  const std::string program = "/" + std::string(1016, 'p');
  Run(program);
  EXPECT_TRUE(box_.shown.empty());
  EXPECT_EQ(Stored(), u"");
  // One character less: 1016 of path and 7 added make 1023, the longest command that is still
  // stored.
  const std::string fits = "/" + std::string(1015, 'p');
  Run(fits);
  EXPECT_EQ(box_.shown.size(), 1u);
}

TEST_F(FolderMenuTest, PathThatNoDesktopEntryCanHoldGetsOnlyTheScript) {
  std::string entry;
  // Desktop entries are UTF-8, and the bytes ff and fe never occur in it. The control character 01
  // in the next case is valid UTF-8 but is refused too, while the tab and line break in kNastyPath
  // can be written as escapes.
  EXPECT_FALSE(ServiceMenu("/opt/\xff\xfe/quillbrook", entry));
  EXPECT_FALSE(ServiceMenu("/opt/a\x01/quillbrook", entry));
  EXPECT_TRUE(ServiceMenu(kNastyPath, entry));
  // A menu left from an earlier location must not keep starting that program.
  Run("/opt/qb/quillbrook");
  // Asserted first, since finding the menu gone further down means something only if it was there.
  ASSERT_TRUE(fs::exists(MenuPath()));
  Run("/opt/\xff/quillbrook");
  // The script can hold any bytes, so the move still succeeds and is announced even though the
  // service menu is dropped.
  EXPECT_EQ(box_.shown.size(), 2u);
  EXPECT_FALSE(fs::exists(MenuPath()));
  EXPECT_EQ(ReadFile(ScriptPath()), NautilusScript("/opt/\xff/quillbrook"));
}

// The process's own inputs: the session from DISPLAY/WAYLAND_DISPLAY, the store and actions
// in $XDG_DATA_HOME, the program's path from the running executable, the current box.
TEST_F(FolderMenuTest, TakesItsInputsFromTheProcess) {
  const char* names[] = {"DISPLAY", "WAYLAND_DISPLAY", "XDG_DATA_HOME"};
  // The flag tells an unset variable from one set to an empty string, so each can be put back as
  // it was.
  std::vector<std::pair<bool, std::string>> saved;
  for (const char* name : names) {
    const char* value = std::getenv(name);
    saved.push_back({value != nullptr, value ? value : ""});
  }
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  ::setenv("XDG_DATA_HOME", DataHome().c_str(), 1);
  SetMessageBox(&box_);
  RegisterFolderMenu();
  // Kept in a variable and checked only after the environment is restored. The second call creates
  // the folder, so it has to be read here.
  const bool wroteOutsideSession = fs::exists(DataHome());
  ::setenv("WAYLAND_DISPLAY", "wayland-0", 1);
  RegisterFolderMenu();
  // The box is a member of this fixture, so the global pointer must be cleared before the test
  // ends.
  SetMessageBox(nullptr);
  for (size_t i = 0; i < saved.size(); ++i) {
    if (saved[i].first) {
      ::setenv(names[i], saved[i].second.c_str(), 1);
    } else {
      ::unsetenv(names[i]);
    }
  }
  EXPECT_FALSE(wroteOutsideSession);
  ASSERT_EQ(box_.shown.size(), 1u);
  EXPECT_EQ(box_.shown[0].text, kCreated);
  // On Linux this link names the running executable, here the test program itself.
  EXPECT_EQ(Stored(), Command(fs::read_symlink("/proc/self/exe").string()));
  EXPECT_TRUE(fs::exists(ScriptPath()));
}

// --- The actions, run for real with fake terminal emulators that record their arguments. ---

// Splits a desktop entry's Exec value the way the Desktop Entry format defines it: the string
// escapes first, then arguments with double-quote quoting, then the field codes (%f is the
// file). Returns false on anything the format does not allow.
bool ParseExec(const std::string& value, const std::string& file, std::vector<std::string>& argv) {
  // The string escapes must be undone over the whole value before it is split. In the value
  // "\\$x", quotes included, the two backslashes first become one, and only then does the quoting
  // rule read \$ as a plain dollar sign.
  std::string text;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\') {
      text += value[i];
      continue;
    }
    // A backslash at the very end escapes nothing and makes the value invalid.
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
  // These characters may appear in an argument only inside double quotes, so finding one in an
  // unquoted argument is an error.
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
          // Inside quotes a backslash may stand only before these four characters; before any
          // other the value is refused, not passed through.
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
      // A closing quote must end the argument, so "a"b is refused and not joined into one.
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
            // The file name is added after splitting, so blanks, quotes or a %f within it are not
            // looked at again and it stays one argument.
            arg += file;
          } else {
            return false;
          }
        } else {
          arg += c;
        }
      }
    }
    // Reached for an empty pair of quotes as well, which counts as an empty argument.
    argv.push_back(arg);
  }
  return true;
}

std::string ExecLine(const std::string& entry) {
  const size_t action = entry.find("[Desktop Action quillbrook]\n");
  if (action == std::string::npos) return {};
  // The search starts at the action's header, so an Exec line of an earlier group is not taken.
  // The line break that ends the header can serve as the one before Exec.
  const size_t exec = entry.find("\nExec=", action);
  if (exec == std::string::npos) return {};
  const size_t end = entry.find('\n', exec + 1);
  // 6 is the length of "\nExec=". The value runs up to, but not including, the next line break.
  return entry.substr(exec + 6, end - exec - 6);
}

class ActionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bin_ = temp_.path() + "/bin";
    records_ = temp_.path() + "/records";
    work_ = temp_.path() + "/work";
    for (const std::string& d : {bin_, records_, work_}) fs::create_directories(d);
    // PATH is reduced to this folder, so a real terminal installed on the machine cannot be picked
    // up. The shell is linked in because the actions need to find one.
    fs::create_symlink("/bin/sh", bin_ + "/sh");
  }

  // A terminal emulator that writes its name and arguments, NUL-separated, to a record file.
  void AddTerminal(const std::string& name) {
    const std::string path = bin_ + "/" + name;
    // The record is written under a hidden name and then renamed within the same folder, so a
    // reader sees it complete or not at all. The process number keeps records of several terminals
    // apart. mv is called by its full path because PATH does not contain it.
    std::ofstream(path) << "#!/bin/sh\n"
                           "{ printf '%s\\0' \"${0##*/}\"; for a do printf '%s\\0' \"$a\"; done; } "
                           "> \"$RECORDS/.$$\" && /bin/mv \"$RECORDS/.$$\" \"$RECORDS/$$\"\n";
    ::chmod(path.c_str(), 0755);
  }

  // Runs argv (argv[0] looked up in the fake PATH) in the work folder and waits for it.
  int Execute(const std::vector<std::string>& argv) {
    // The environment is changed only in the child, and execvp there searches the fake PATH. The
    // child leaves through _exit when something fails, so it never runs the parent's cleanup,
    // which would delete the temporary folder.
    const pid_t child = ::fork();
    if (child == 0) {
      if (::chdir(work_.c_str()) != 0) ::_exit(126);
      ::clearenv();
      ::setenv("PATH", bin_.c_str(), 1);
      ::setenv("RECORDS", records_.c_str(), 1);
      ::setenv("HOME", "/nonexistent-home", 1);
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      // execvp finds the end of the list by this null pointer. The others point into argv, which
      // outlives the call.
      args.push_back(nullptr);
      ::execvp(args[0], args.data());
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Gives -1 when the child was ended by a signal, so that cannot pass for an exit code.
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

  TempFolder temp_;
  std::string bin_, records_, work_;
};

struct TerminalRow {
  std::vector<std::string> installed;
  std::vector<std::string> expected;  // the record before the program and the folder
};

// Where several terminals are installed, one must be preferred over the rest, and each takes the
// command in its own way: after -e, after --, or with nothing in between.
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
    // A terminal left from the previous row could be preferred over this row's, so the folder is
    // rebuilt, shell link included.
    fs::remove_all(bin_);
    fs::create_directories(bin_);
    fs::create_symlink("/bin/sh", bin_ + "/sh");
    for (const std::string& t : row.installed) AddTerminal(t);
    // Old records would be counted among the ones that Records waits for.
    fs::remove_all(records_);
    fs::create_directories(records_);

    ASSERT_EQ(Execute({script, folder, "relative dir"}), 0);
    std::vector<std::vector<std::string>> expected;
    // The second selection was given as a relative name, and the program must receive it as a full
    // path below the work folder.
    for (const std::string& f : {folder, work_ + "/relative dir"}) {
      std::vector<std::string> record = row.expected;
      record.push_back(kNastyPath);
      record.push_back(f);
      expected.push_back(record);
    }
    // The terminals run side by side and can finish in any order, so the records are compared in
    // sorted order.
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
  // With no arguments the script falls back to its current folder, which Execute has set to the
  // work folder.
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
  // Parsed once and reused: the same argument list must work with each set of terminals, as the
  // choice is made when the action runs.
  ASSERT_TRUE(ParseExec(exec, folder, argv)) << exec;
  for (const TerminalRow& row : kTerminalRows) {
    SCOPED_TRACE(row.installed[0]);
    fs::remove_all(bin_);
    fs::create_directories(bin_);
    fs::create_symlink("/bin/sh", bin_ + "/sh");
    for (const std::string& t : row.installed) AddTerminal(t);
    fs::remove_all(records_);
    fs::create_directories(records_);
    ASSERT_EQ(Execute(argv), 0);
    std::vector<std::string> expected = row.expected;
    expected.push_back(kNastyPath);
    expected.push_back(folder);
    EXPECT_EQ(Records(1), std::vector<std::vector<std::string>>{expected});
  }
  ExpectNothingInjected();
}

// The middle column is the Exec quoting alone, the last one the same text with the string escapes
// added on top. $x becomes "\$x" and then "\\$x", while a line break passes the first step
// untouched and becomes \n in the second.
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
  // A single quote cannot be escaped within single quotes, so the string is closed, an escaped
  // quote added, and the string opened again.
  EXPECT_EQ(ShellQuote("it's"), "'it'\\''s'");
}

}  // namespace
