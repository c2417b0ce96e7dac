#pragma once
// The running program's own file.
#include <string>

/// The path of the running program's file; false when it cannot be had.
bool OwnProgramPath(std::u16string& path);
