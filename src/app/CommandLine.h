#pragma once
// The command line: "--help" and "--version" as the exact first argument answer at once;
// otherwise every argument is a path to check.
#include <string>
#include <vector>

/// What the arguments ask for.
enum class CommandAction { Check, Help, Version };

/// Only the exact first argument selects help or the version; "./--help" and "-h" are paths.
CommandAction ActionFor(const std::vector<std::u16string>& args);

/// The usage that --help prints, in this system's words.
std::string HelpText();

/// The program's version and the WavPack library's, as --version prints them.
std::string VersionText(const char* libraryVersion);

/// The whole program: answers --help or --version on standard output, or runs the check on the
/// real console. Returns the exit code.
int RunCommandLine(const std::vector<std::u16string>& args);
