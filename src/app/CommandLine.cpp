/*
 * Turns the argument list into a printed answer or a full check, and the result into the process
 * exit code. RunCommandLine switches on what ActionFor decides; help and version are built as
 * whole strings and go through Answer to standard output, so neither opens a console. A check
 * instead sets up timer, hooks and console in that order and passes the arguments on unchanged to
 * RunQuillbrook.
 */
#include "app/CommandLine.h"

#include <cstdio>
#include <memory>

#include "app/RunSequence.h"
#include "console/StandardConsole.h"
#include "platform/SystemConventions.h"
#include "platform/TimerResolution.h"
#include "verify/CheckedFile.h"

#ifndef QB_VERSION
#error "QB_VERSION is set by the build from the project's version"
#endif

// Looks at args[0] alone: {"music", "--help"} is a check of two paths.
CommandAction ActionFor(const std::vector<std::u16string>& args) {
  // Has to precede the args[0] reads, which are undefined on an empty vector.
  if (args.empty()) return CommandAction::Check;
  if (args[0] == u"--help") return CommandAction::Help;
  if (args[0] == u"--version") return CommandAction::Version;
  return CommandAction::Check;
}

std::string HelpText() {
  const HelpWords& words = SystemHelpWords();
  const std::string program = words.program;
  // Padded below to seven columns, matching "0" and its six spaces: a one-digit status gets six.
  // The text must not exceed seven characters, because 7 - size is unsigned.
  const std::string failed = std::to_string(FailedRunStatus());
  return "Usage: " + program + " [PATH]...\n" +
         "Checks every WavPack file (*.wv) at or below each PATH: a file, a folder or a\n"
         "whole disk; without PATH, the current folder. Each file is decoded completely\n"
         "(with its .wvc correction file when there is one) and its audio is checked\n"
         "against the MD5 stored in it, its length against its header, and every block\n"
         "against its checksum. When a PATH is neither a file nor a folder, nothing is\n"
         "checked.\n"
         "\n"
         "Bad files are listed in BadFiles.txt in the checked folder; when it cannot be\n"
         "created there, or a file or more than one PATH is given, in " +
         words.temporaryFolder +
         "\nas TEMP_BadFiles.txt, TEMP_BadFiles-0.txt, ... The summary says where; its\n"
         "lines that start with \"* \" tell of bad files and of folders that could not be\n"
         "searched. When every file passes, no list is left behind.\n"
         "\n"
         "Exit status:\n"
         "  0      the run ended, whatever the verdicts (read the summary or the list)\n"
         "  " +
         failed + std::string(7 - failed.size(), ' ') +
         "a PATH is neither a file nor a folder, or the list could not be\n"
         "         created or written\n" +
         words.otherStatuses +
         "\n"
         "  " +
         program +
         " --help      show this help\n"
         "  " +
         program +
         " --version   show the version and the WavPack library's version\n"
         "Only an exact first argument --help or --version is an option; a folder named\n"
         "--help is checked as " +
         words.here + "--help.\n" + words.more;
}

std::string VersionText(const char* libraryVersion) {
  // QB_VERSION has to be a string literal, since it is joined to its neighbours at compile time.
  return std::string("quillbrook " QB_VERSION "\nlibwavpack ") +
         (libraryVersion ? libraryVersion : "unknown") + "\n";
}

namespace {

// A reader that went away or a full disk must not look like an answer given.
int Answer(const std::string& text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  // fwrite may only have filled the buffer, so a full disk can first show up in the flush; a short
  // write skips the flush and fails at once.
  return written && std::fflush(stdout) == 0 ? kExitOk : FailedRunStatus();
}

}  // namespace

int RunCommandLine(const std::vector<std::u16string>& args) {
  switch (ActionFor(args)) {
    case CommandAction::Help: return Answer(HelpText());
    case CommandAction::Version: return Answer(VersionText(WavpackLibraryVersion()));
    case CommandAction::Check: break;
  }
  // The start-up steps of a check: a 1 ms timer resolution requested before and again after the
  // system probe (which DefaultRunHooks builds), released in reverse order at the end.
  const TimerResolution beforeProbe;
  RunHooks hooks = DefaultRunHooks();
  const TimerResolution afterProbe;
  // Declared last and therefore destroyed first, while both timer requests still hold.
  std::unique_ptr<Console> console = OpenStandardConsole();
  return RunQuillbrook(*console, args, hooks);
}
