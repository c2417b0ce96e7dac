#pragma once
// One run from start-up to exit: targets, file list, bad-file list, check loop, summary.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/CheckRun.h"

class Console;

/// The exit code of a run that ended normally, whatever the verdicts; one that could not do its
/// work returns FailedRunStatus (platform/SystemConventions).
constexpr int kExitOk = 0;

/// The world beyond the console; the defaults are the real ones, tests replace them.
struct RunHooks {
  uint32_t processorCount = 1;
  CheckHooks check;
  void (*sleepMs)(uint32_t) = nullptr;  // the banner's animation
  std::function<void()> registerFolderMenu;
  std::function<void(const std::u16string& listPath)> openList;
};

RunHooks DefaultRunHooks();

/// Runs the check on every path of the command line (the current folder without one) and
/// returns the exit code. A path that is neither a folder nor a file fails the run before
/// anything is checked. The key prompt shows when the console can wait for a key.
int RunQuillbrook(Console& console, const std::vector<std::u16string>& args, const RunHooks& hooks);
