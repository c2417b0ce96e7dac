#pragma once
// One run from start-up to exit: target, file list, bad-file list, check loop, summary.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/CheckRun.h"

class Console;

/// Exit codes of a run.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 911;

/// The world beyond the console; the defaults are the real ones, tests replace them.
struct RunHooks {
  uint32_t processorCount = 1;
  CheckHooks check;
  void (*sleepMs)(uint32_t) = nullptr;  // the banner's animation
  std::function<void()> registerFolderMenu;
  std::function<void(const std::u16string& listPath)> openList;
};

RunHooks DefaultRunHooks();

/// Runs the check with the command-line arguments and returns the exit code. The key prompt
/// shows when the console can wait for a key.
int RunQuillbrook(Console& console, const std::vector<std::u16string>& args, const RunHooks& hooks);
