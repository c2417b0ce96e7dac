#pragma once
// The path of the file an open stream reads, as the system names it now, so that a read hook
// can tell the files of a run apart.
#include <cstdio>
#include <string>

namespace apptest {

/// Empty when the system cannot say.
std::u16string StreamPath(std::FILE* stream);

}  // namespace apptest
