/*
 * Repeats write until all bytes are out, waiting while a non-blocking descriptor is full; the
 * first unrecoverable error sets a flag that makes later calls do nothing.
 */
#include "platform/linux/FdSink.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/linux/TerminalRestore.h"

namespace {

[[noreturn]] void EndOnClosedPipe() {
  // Whoever read our output is gone; end as a pipeline stage does, without a message.
  terminal_restore::RestoreNow();
  // An ignored or blocked SIGPIPE would let raise return without ending the process, so both
  // states are undone first.
  signal(SIGPIPE, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGPIPE);
  _exit(128 + SIGPIPE);
}

}  // namespace

void FdSink::Write(std::string_view bytes) {
  while (!bytes.empty() && !failed_) {
    const ssize_t n = write(fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{fd_, POLLOUT, 0};
      // The result is not needed, since write is tried again either way.
      poll(&p, 1, 100);
    } else if (n < 0 && errno == EPIPE) {
      EndOnClosedPipe();
    } else {
      failed_ = true;
    }
  }
}
