#include "app/CommandLine.h"
#include "platform/ProgramArguments.h"

int main(int argc, char** argv) { return RunCommandLine(ProgramArguments(argc, argv)); }
