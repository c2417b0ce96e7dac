#pragma once
// Where a console's bytes go: standard output in a run, a string in tests.
#include <string_view>

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void Write(std::string_view bytes) = 0;
};
