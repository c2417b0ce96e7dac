#pragma once
// The display's colours as console attributes (bit 0 blue, 1 green, 2 red, 3 intensity; the
// background is always black).
#include "platform/Console.h"

namespace colour {

inline constexpr Attribute kBlack = 0;           // the banner dot at first; inserted rows
inline constexpr Attribute kCyan = 3;            // spinner, progress digit, credits, digests
inline constexpr Attribute kRed = 4;             // frame-count details, open error text
inline constexpr Attribute kMagenta = 5;         // dot animation
inline constexpr Attribute kGrey = 7;            // normal text, file lines, prompt
inline constexpr Attribute kBrightGreen = 10;    // "OK " and the all-pass summary
inline constexpr Attribute kBrightCyan = 11;     // banner title, bright spinner
inline constexpr Attribute kBrightRed = 12;      // problem lines and fatal messages
inline constexpr Attribute kBrightMagenta = 13;  // the dot's final colour
inline constexpr Attribute kYellow = 14;         // warnings, old-format file names
inline constexpr Attribute kBrightWhite = 15;    // folder headers and file numbers

}  // namespace colour
