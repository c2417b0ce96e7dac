#pragma once
// A byte sink that keeps what it is given, for tests of what a console writes.
#include <string>
#include <string_view>
#include <utility>

#include "platform/ByteSink.h"

class StringSink : public ByteSink {
 public:
  void Write(std::string_view bytes) override { bytes_.append(bytes); }
  const std::string& Bytes() const { return bytes_; }
  std::string Take() { return std::exchange(bytes_, {}); }

 private:
  std::string bytes_;
};
