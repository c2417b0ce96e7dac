/*
 * Passes the program's arguments to RunCommandLine and returns its exit code.
 */
#include "app/CommandLine.h"
#include "platform/ProgramEntry.h"

int ProgramMain(std::vector<std::u16string> args) { return RunCommandLine(args); }
