/*
 * Turns integers and time spans into text without any locale. The integer functions split a value
 * into sign and unsigned magnitude, and Digits produces the decimal characters from the magnitude;
 * DurationText builds on them part by part. StoreStatic is separate: it copies finished text into
 * one shared buffer, so each call overwrites the previous result.
 */
#include "support/text/NumberText.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr size_t kStaticSize = 2048;
char16_t staticBuffer[kStaticSize];

// Digits of the magnitude, most significant first, written backwards into the end of room.
std::u16string_view Digits(uint64_t magnitude, char16_t (&room)[64]) {
  // A 64-bit magnitude has at most 20 digits, so room is left in front for a sign. The loop runs
  // at least once, which makes 0 come out as "0".
  size_t at = 64;
  do {
    room[--at] = static_cast<char16_t>(u'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  return {room + at, 64 - at};
}

uint64_t Magnitude(int64_t value) {
  // Negating in unsigned arithmetic also works for INT64_MIN, whose magnitude 2^63 does not fit in
  // int64_t.
  return value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}

void AppendDecimal(SharedString& text, bool negative, uint64_t magnitude) {
  char16_t room[64];
  std::u16string_view digits = Digits(magnitude, room);
  if (negative) {
    // For -42 the digits sit at 62 and 63, the sign goes to 61, and the view becomes the three
    // characters from 61 on.
    room[63 - digits.size()] = u'-';
    digits = std::u16string_view(room + 63 - digits.size(), digits.size() + 1);
  }
  text.Append(digits);
}

// A float cut toward zero, with values that no integer holds pinned to the nearest one.
int64_t CutToInteger(double value) {
  // NaN and both infinities become 0. The bounds below lie just inside the int64_t range, so the
  // final cast is always defined.
  if (!std::isfinite(value)) return 0;
  if (value >= 9.2e18) return INT64_MAX;
  if (value <= -9.2e18) return INT64_MIN;
  return static_cast<int64_t>(value);
}

void AppendPart(SharedString& text, bool& shown, int64_t value, const char16_t* one,
                const char16_t* many) {
  if (shown) text.Append(u", ");
  AppendInt64(text, value);
  text.Append(value == 1 ? one : many);
  shown = true;
}

}  // namespace

SharedString GroupedNumber(int64_t value) {
  char16_t room[64];
  const std::u16string_view digits = Digits(Magnitude(value), room);
  SharedString text;
  if (value < 0) text.AppendChar(u'-');
  for (size_t i = 0; i < digits.size(); ++i) {
    text.AppendChar(digits[i]);
    const size_t right = digits.size() - 1 - i;
    // right counts the digits still to come: for 1234567 it is 6 after "1" and 3 after "4", which
    // is where the commas go.
    if (right > 0 && right % 3 == 0) text.AppendChar(u',');
  }
  return text;
}

SharedString DurationText(const Duration& d) {
  // Clamped so that 24 * days cannot overflow for absurd seconds.
  const int64_t days = std::clamp<int64_t>(
      CutToInteger((d.minutes / 60.0 + static_cast<double>(d.seconds) / 3600.0 + d.hours) / 24.0),
      -(INT64_MAX / 24), INT64_MAX / 24);
  // Hours are what remains after whole days: 49 h 5 min 7.9 s gives 2 days and 1 hour, so "2 days,
  // 1 hour, 5 mins, 7 secs."
  const int64_t hours = static_cast<int64_t>(d.hours) - 24 * days;
  const int64_t seconds = CutToInteger(d.seconds);
  SharedString text;
  bool shown = false;
  if (days != 0) {
    // Days bypass AppendPart because they are grouped (1,234 days) and, coming first, need no
    // separator.
    text.Append(GroupedNumber(days));
    text.Append(days == 1 ? u" day" : u" days");
    shown = true;
  }
  if (hours != 0) AppendPart(text, shown, hours, u" hour", u" hours");
  if (d.minutes != 0) AppendPart(text, shown, d.minutes, u" min", u" mins");
  if (seconds != 0 || !shown) AppendPart(text, shown, seconds, u" sec", u" secs");
  text.AppendChar(u'.');
  return text;
}

void AppendUnsigned(SharedString& text, uint32_t value) { AppendDecimal(text, false, value); }
void AppendSigned(SharedString& text, int32_t value) {
  AppendDecimal(text, value < 0, Magnitude(value));
}
void AppendInt64(SharedString& text, int64_t value) {
  AppendDecimal(text, value < 0, Magnitude(value));
}

const char16_t* StoreStatic(std::u16string_view text) {
  const size_t n = std::min(text.size(), kStaticSize - 1);
  std::copy(text.begin(), text.begin() + n, staticBuffer);
  staticBuffer[n] = 0;
  return staticBuffer;
}
