#pragma once
// Where the system hands over to the program: each platform's entry point (main.cpp in its
// folder) turns the command line into the program's own text and calls ProgramMain.
#include <string>
#include <vector>

/// The program, given the arguments after its name; its result is the exit code. Defined by
/// the application.
int ProgramMain(std::vector<std::u16string> args);
