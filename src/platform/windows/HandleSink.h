#pragma once
// A byte sink on a file handle: standard output when it is a file or a pipe, standard error.
#include <string_view>

#include "platform/ByteSink.h"
#include "platform/windows/WinApi.h"

/// Writes to a handle, completely. After a failed write (a reader that went away, a full disk)
/// further output is dropped; the run itself goes on. The bytes are UTF-8; a console is given
/// them as its own text, so that no code page garbles a name.
class HandleSink : public ByteSink {
 public:
  explicit HandleSink(HANDLE handle);
  void Write(std::string_view bytes) override;
  bool Failed() const { return failed_; }

 private:
  HANDLE handle_;
  bool console_ = false;
  bool failed_ = false;
};
