#pragma once
// A byte sink on a file handle: standard output when it is a file or a pipe.
#include <string_view>

#include "platform/ByteSink.h"
#include "platform/windows/WinApi.h"

/// Writes to a handle, completely. After a failed write (a reader that went away, a full disk)
/// further output is dropped; the run itself goes on.
class HandleSink : public ByteSink {
 public:
  explicit HandleSink(HANDLE handle) : handle_(handle) {}
  void Write(std::string_view bytes) override;
  bool Failed() const { return failed_; }

 private:
  HANDLE handle_;
  bool failed_ = false;
};
