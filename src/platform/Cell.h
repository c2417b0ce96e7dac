#pragma once
#include <cstdint>

/// A console cell. Rows are 32-bit so that very long runs never run out of row numbers.
struct Cell {
  int32_t column = 0;
  int32_t row = 0;
  bool operator==(const Cell&) const = default;
};
