#pragma once
// The console for this process's standard output.
#include <memory>

#include "platform/Console.h"

/// The system's own console where standard output is one (Windows), else a terminal renderer
/// when standard output is a terminal, else a plain-text writer; whether a key can be waited
/// for. Decided once.
std::unique_ptr<Console> OpenStandardConsole();
