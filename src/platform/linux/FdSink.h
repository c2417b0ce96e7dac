#pragma once
// A byte sink on a file descriptor (standard output in a run).
#include <string_view>

#include "platform/ByteSink.h"

/// Writes to a file descriptor, completely. Output to a closed pipe ends the process quietly
/// (by SIGPIPE, after the terminal is restored); after any other error output is dropped.
class FdSink : public ByteSink {
 public:
  explicit FdSink(int fd) : fd_(fd) {}
  void Write(std::string_view bytes) override;
  int Fd() const { return fd_; }
  bool Failed() const { return failed_; }

 private:
  int fd_;
  bool failed_ = false;
};
