#pragma once
// Numbers and durations as the console shows them, independent of the user's locale.
#include <cstdint>
#include <string>
#include <string_view>

#include "support/text/Format.h"
#include "support/text/SharedString.h"

/// A span of time split as the scan time is shown.
struct Duration {
  int32_t hours;    // whole hours, not limited to 23
  int32_t minutes;  // 0..59
  float seconds;    // 0 <= seconds < 60, with the fraction
};

/// The value in decimal with "," between groups of three digits: 1234567 -> "1,234,567".
SharedString GroupedNumber(int64_t value);

/// "2 hours, 1 min, 5 secs.": days, hours, mins and whole secs; zero parts are left out, and
/// "0 secs." stands for a duration that shows nothing else.
SharedString DurationText(const Duration& d);

/// Append the value in decimal ("-" before negative values).
void AppendUnsigned(SharedString& text, uint32_t value);
void AppendSigned(SharedString& text, int32_t value);
void AppendInt64(SharedString& text, int64_t value);

/// Keeps text (cut to 2047 characters) in the one program-wide 2048-character buffer and
/// returns that buffer. Main thread only.
const char16_t* StoreStatic(std::u16string_view text);

/// Formats into the program-wide buffer; valid until the next call. A null pattern returns
/// null and leaves the buffer alone. Main thread only.
template <class... Args>
const char16_t* FormatStatic(const char16_t* pattern, const Args&... args) {
  if (!pattern) return nullptr;
  return StoreStatic(FormatText(pattern, args...));
}
