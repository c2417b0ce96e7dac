#pragma once
// The command line as the program's own text.
#include <string>
#include <vector>

/// The arguments after the program's name (Linux: argv's bytes, decoded losslessly).
std::vector<std::u16string> ProgramArguments(int argc, char** argv);
