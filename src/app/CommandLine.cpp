#include "app/CommandLine.h"

#include <wavpack/wavpack.h>

#include <cstdio>
#include <memory>

#include "app/RunSequence.h"
#include "platform/Console.h"
#include "platform/TimerResolution.h"

#ifndef QB_VERSION
#error "QB_VERSION is set by the build from the project's version"
#endif

CommandAction ActionFor(const std::vector<std::u16string>& args) {
  if (args.empty()) return CommandAction::Check;
  if (args[0] == u"--help") return CommandAction::Help;
  if (args[0] == u"--version") return CommandAction::Version;
  return CommandAction::Check;
}

std::string HelpText() {
  return "Usage: quillbrook [PATH]\n"
         "Checks every WavPack file (*.wv) at or below PATH: a file, a folder or a whole\n"
         "disk; without PATH, the current folder. Each file is decoded completely (with\n"
         "its .wvc correction file when there is one) and its audio is checked against\n"
         "the MD5 stored in it, its length against its header, and every block against\n"
         "its checksum.\n"
         "\n"
         "Bad files are listed in BadFiles.txt in the checked folder; when it cannot be\n"
         "created there, in $TMPDIR (or /tmp) as TEMP_BadFiles.txt, TEMP_BadFiles-0.txt,\n"
         "... The summary says where. When every file passes, no list is left behind.\n"
         "\n"
         "Exit status:\n"
         "  0    the run ended, whatever the verdicts (read the summary or the list)\n"
         "  911  (a shell shows 143) PATH is neither a file nor a folder, or the list\n"
         "       could not be created or written\n"
         "\n"
         "  quillbrook --help      show this help\n"
         "  quillbrook --version   show the version and the WavPack library's version\n"
         "Only the first argument is read; a folder named --help is checked as ./--help.\n"
         "More in quillbrook(1).\n";
}

std::string VersionText(const char* libraryVersion) {
  return std::string("quillbrook " QB_VERSION "\nlibwavpack ") +
         (libraryVersion ? libraryVersion : "unknown") + "\n";
}

namespace {

// A reader that went away or a full disk must not look like an answer given.
int Answer(const std::string& text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  return written && std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
}

}  // namespace

int RunCommandLine(const std::vector<std::u16string>& args) {
  switch (ActionFor(args)) {
    case CommandAction::Help: return Answer(HelpText());
    case CommandAction::Version: return Answer(VersionText(WavpackGetLibraryVersionString()));
    case CommandAction::Check: break;
  }
  // The start-up steps of a check: a 1 ms timer resolution requested before and again after the
  // system probe (which DefaultRunHooks builds), released in reverse order at the end.
  const TimerResolution beforeProbe;
  RunHooks hooks = DefaultRunHooks();
  const TimerResolution afterProbe;
  std::unique_ptr<Console> console = OpenStandardConsole();
  return RunQuillbrook(*console, args, hooks);
}
