/*
 * The SIGWINCH handler only sets an atomic flag and TakeChange swaps it back to false, so several
 * resizes between two calls count as one.
 */
#include "platform/linux/WindowSize.h"

#include <atomic>
#include <csignal>

#include "platform/linux/SignalHandler.h"

namespace window_size {
namespace {

std::atomic<bool> changed{false};

void OnWindowChange(int) { changed.store(true); }

}  // namespace

void Watch() { InstallIfDefault(SIGWINCH, OnWindowChange, SA_RESTART); }

bool TakeChange() { return changed.exchange(false); }

}  // namespace window_size
