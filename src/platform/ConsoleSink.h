#pragma once
// Where a console's bytes go: standard output in a run, a string in tests.
#include <string>
#include <string_view>
#include <utility>

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void Write(std::string_view bytes) = 0;
};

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

/// Collects the bytes (tests).
class StringSink : public ByteSink {
 public:
  void Write(std::string_view bytes) override { bytes_.append(bytes); }
  const std::string& Bytes() const { return bytes_; }
  std::string Take() { return std::exchange(bytes_, {}); }

 private:
  std::string bytes_;
};
