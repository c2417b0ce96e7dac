/*
 * Formats UTF-16 patterns from arguments that carry their own kind. Each FormatArg constructor
 * records the kind and the value; FormatList then parses the directives from left to right, takes
 * one argument for each known conversion and hands both to a Put function. The stored kind, not
 * the directive, decides which member is read, so a mismatch changes only how the value looks.
 * Text arguments are views, so the caller's text must live until FormatList returns.
 */
#include "support/text/Format.h"

#include "platform/Utf.h"
#include "support/text/SharedString.h"

FormatArg::FormatArg(const char16_t* text) : kind(Kind::Wide) {
  // A null pointer leaves the view empty, because building a view from null is undefined.
  if (text) wide = text;
}
FormatArg::FormatArg(std::u16string_view text) : kind(Kind::Wide), wide(text) {}
FormatArg::FormatArg(const std::u16string& text) : kind(Kind::Wide), wide(text) {}
FormatArg::FormatArg(const SharedString& text) : kind(Kind::Wide), wide(text.View()) {}
FormatArg::FormatArg(const char* text) : kind(Kind::Narrow) {
  if (text) narrow = text;
}
FormatArg::FormatArg(std::string_view text) : kind(Kind::Narrow), narrow(text) {}
FormatArg::FormatArg(const std::string& text) : kind(Kind::Narrow), narrow(text) {}
FormatArg::FormatArg(char16_t c) : kind(Kind::Char), ch(c) {}
FormatArg::FormatArg(int value) : kind(Kind::Signed), sint(value) {}
FormatArg::FormatArg(long value) : kind(Kind::Signed), sint(value) {}
FormatArg::FormatArg(long long value) : kind(Kind::Signed), sint(value) {}
FormatArg::FormatArg(unsigned value) : kind(Kind::Unsigned), uint(value) {}
FormatArg::FormatArg(unsigned long value) : kind(Kind::Unsigned), uint(value) {}
FormatArg::FormatArg(unsigned long long value) : kind(Kind::Unsigned), uint(value) {}

namespace {

// Widths and precisions are capped so that a stray "%99999999s" cannot ask for gigabytes.
constexpr uint32_t kMaxWidth = 4096;

// The flags, width and precision parsed from one directive. hasPrecision keeps "%.0d" apart from
// "%d", since both have a precision of 0.
struct Conversion {
  bool left = false;
  bool zero = false;
  bool plus = false;
  bool space = false;
  bool alt = false;
  uint32_t width = 0;
  bool hasPrecision = false;
  uint32_t precision = 0;
};

void Pad(std::u16string& out, size_t count, char16_t fill) { out.append(count, fill); }

void PutText(std::u16string& out, const Conversion& conv, std::u16string_view text) {
  // Precision limits text but never pads it: "%5.2s" with "abc" gives three blanks and "ab".
  if (conv.hasPrecision && text.size() > conv.precision) text = text.substr(0, conv.precision);
  const size_t pad = conv.width > text.size() ? conv.width - text.size() : 0;
  if (!conv.left) Pad(out, pad, u' ');
  out.append(text);
  if (conv.left) Pad(out, pad, u' ');
}

// An integer with its true value: the sign comes from the argument, never from the directive.
void PutInteger(std::u16string& out, const Conversion& conv, bool negative, uint64_t magnitude,
                unsigned base, bool upper, bool signedConversion) {
  // 64 digits hold any 64-bit value, even in base 2. They are stored lowest first and written out
  // backwards at the end.
  char16_t digits[64];
  size_t n = 0;
  const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  // Zero with an explicit precision of 0 produces no digits at all, as in C.
  if (!(conv.hasPrecision && conv.precision == 0 && magnitude == 0)) {
    do {
      digits[n++] = static_cast<char16_t>(set[magnitude % base]);
      magnitude /= base;
    } while (magnitude != 0);
  }
  std::u16string prefix;
  if (negative)
    prefix = u"-";
  else if (signedConversion && conv.plus)
    prefix = u"+";
  else if (signedConversion && conv.space)
    prefix = u" ";
  // Zero gets no 0x prefix.
  if (conv.alt && base == 16 && n > 0 && !(n == 1 && digits[0] == u'0'))
    prefix += upper ? u"0X" : u"0x";
  size_t zeros = conv.hasPrecision && conv.precision > n ? conv.precision - n : 0;
  const size_t body = prefix.size() + zeros + n;
  size_t pad = conv.width > body ? conv.width - body : 0;
  // Zero fill turns the padding into digits that follow the prefix: "%05d" with -42 has a body of
  // 3 and a pad of 2, giving "-0042". A precision or left alignment switches this off, so "%05.3d"
  // with 7 gives "  007".
  if (conv.zero && !conv.left && !conv.hasPrecision) {
    zeros += pad;
    pad = 0;
  }
  if (!conv.left) Pad(out, pad, u' ');
  out += prefix;
  Pad(out, zeros, u'0');
  while (n > 0) out.push_back(digits[--n]);
  if (conv.left) Pad(out, pad, u' ');
}

// Writes any argument in its natural form: text as text, integers in decimal. PutNumber and
// PutChar fall back to it for text, which is why "%d" with a string shows the string.
void PutArgAsText(std::u16string& out, const Conversion& conv, const FormatArg& arg) {
  switch (arg.kind) {
    case FormatArg::Kind::Wide: PutText(out, conv, arg.wide); break;
    // The decoded text is a temporary that lives until PutText has returned, so the view of it
    // stays valid.
    case FormatArg::Kind::Narrow: PutText(out, conv, DecodeBytes(arg.narrow)); break;
    case FormatArg::Kind::Char: PutText(out, conv, std::u16string_view(&arg.ch, 1)); break;
    case FormatArg::Kind::Signed:
      PutInteger(
          out, conv, arg.sint < 0,
          arg.sint < 0 ? 0 - static_cast<uint64_t>(arg.sint) : static_cast<uint64_t>(arg.sint), 10,
          false, true);
      break;
    case FormatArg::Kind::Unsigned: PutInteger(out, conv, false, arg.uint, 10, false, false); break;
  }
}

// A negative argument keeps its minus sign in every base, unlike in C: "%x" with -255 writes
// "-ff". signedConversion governs only the plus and blank flags.
void PutNumber(std::u16string& out, const Conversion& conv, const FormatArg& arg, unsigned base,
               bool upper, bool signedConversion) {
  switch (arg.kind) {
    case FormatArg::Kind::Signed:
      PutInteger(
          out, conv, arg.sint < 0,
          arg.sint < 0 ? 0 - static_cast<uint64_t>(arg.sint) : static_cast<uint64_t>(arg.sint),
          base, upper, signedConversion);
      break;
    case FormatArg::Kind::Unsigned:
      PutInteger(out, conv, false, arg.uint, base, upper, signedConversion);
      break;
    case FormatArg::Kind::Char:
      PutInteger(out, conv, false, arg.ch, base, upper, signedConversion);
      break;
    default: PutArgAsText(out, conv, arg); break;
  }
}

void PutChar(std::u16string& out, const Conversion& conv, const FormatArg& arg) {
  char16_t c;
  switch (arg.kind) {
    case FormatArg::Kind::Char: c = arg.ch; break;
    case FormatArg::Kind::Signed:
      // A value outside one UTF-16 unit becomes the replacement character instead of being cut to
      // its low 16 bits.
      c = arg.sint >= 0 && arg.sint <= 0xFFFF ? static_cast<char16_t>(arg.sint) : u'\uFFFD';
      break;
    case FormatArg::Kind::Unsigned:
      c = arg.uint <= 0xFFFF ? static_cast<char16_t>(arg.uint) : u'\uFFFD';
      break;
    default: PutArgAsText(out, conv, arg); return;
  }
  Conversion plain = conv;
  // Without this, "%.0c" would cut the character away in PutText.
  plain.hasPrecision = false;
  PutText(out, plain, std::u16string_view(&c, 1));
}

uint32_t ReadNumber(std::u16string_view pattern, size_t& i) {
  uint32_t value = 0;
  while (i < pattern.size() && pattern[i] >= u'0' && pattern[i] <= u'9') {
    value = value * 10 + (pattern[i] - u'0');
    // Clamping after every digit keeps value * 10 + 9 at 40969 or less, so a long number cannot
    // overflow, while the loop still consumes all its digits. With no digits the result is 0, so
    // "%.s" writes no text.
    if (value > kMaxWidth) value = kMaxWidth;
    ++i;
  }
  return value;
}

}  // namespace

std::u16string FormatList(std::u16string_view pattern, std::initializer_list<FormatArg> args) {
  std::u16string out;
  out.reserve(pattern.size() + 16 * args.size());
  const FormatArg* next = args.begin();
  // Hands out the arguments in order, then null once they run out; surplus arguments are ignored.
  auto take = [&]() -> const FormatArg* { return next != args.end() ? next++ : nullptr; };

  for (size_t i = 0; i < pattern.size();) {
    if (pattern[i] != u'%') {
      out.push_back(pattern[i++]);
      continue;
    }
    // Remembers the percent sign so that an unfinished or unknown directive can be copied
    // unchanged.
    const size_t start = i++;
    Conversion conv;
    // Flags may come in any order and repeat. A break leaves only the switch, so the default case
    // clears flag to end the loop.
    for (bool flag = true; flag && i < pattern.size();) {
      switch (pattern[i]) {
        case u'-':
          conv.left = true;
          ++i;
          break;
        case u'0':
          conv.zero = true;
          ++i;
          break;
        case u'+':
          conv.plus = true;
          ++i;
          break;
        case u' ':
          conv.space = true;
          ++i;
          break;
        case u'#':
          conv.alt = true;
          ++i;
          break;
        default: flag = false; break;
      }
    }
    conv.width = ReadNumber(pattern, i);
    if (i < pattern.size() && pattern[i] == u'.') {
      ++i;
      conv.hasPrecision = true;
      conv.precision = ReadNumber(pattern, i);
    }
    // Length modifiers are skipped because integers are already held as 64 bits: "%d" and "%lld"
    // behave alike.
    while (i < pattern.size() &&
           std::u16string_view(u"hlLqjzt").find(pattern[i]) != std::u16string_view::npos)
      ++i;
    if (i >= pattern.size()) {
      out.append(pattern.substr(start));  // an unfinished directive is kept as text
      break;
    }
    const char16_t conversion = pattern[i++];
    if (conversion == u'%') {
      out.push_back(u'%');
      continue;
    }
    // This check must list the same letters as the switch below. A letter missing here is copied
    // as text; one missing there would use up an argument and write nothing.
    if (std::u16string_view(u"sSdiuxXoc").find(conversion) == std::u16string_view::npos) {
      out.append(
          pattern.substr(start, i - start));  // unknown directive: kept as text, no argument used
      continue;
    }
    const FormatArg* arg = take();
    if (!arg) continue;  // a missing argument writes nothing
    switch (conversion) {
      case u's':
      case u'S': PutArgAsText(out, conv, *arg); break;
      case u'd':
      case u'i': PutNumber(out, conv, *arg, 10, false, true); break;
      case u'u': PutNumber(out, conv, *arg, 10, false, false); break;
      case u'x': PutNumber(out, conv, *arg, 16, false, false); break;
      case u'X': PutNumber(out, conv, *arg, 16, true, false); break;
      case u'o': PutNumber(out, conv, *arg, 8, false, false); break;
      case u'c': PutChar(out, conv, *arg); break;
    }
  }
  return out;
}
