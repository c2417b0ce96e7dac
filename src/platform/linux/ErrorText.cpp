#include "platform/linux/ErrorText.h"

#include <string.h>

#include "platform/Utf.h"

std::u16string ErrorText(int error) {
  char buffer[256];
  // The GNU form: it returns the text, in `buffer` or a constant of its own.
  std::u16string text = DecodeBytes(::strerror_r(error, buffer, sizeof buffer));
  if (!text.empty() && text[0] >= u'A' && text[0] <= u'Z') text[0] = text[0] - u'A' + u'a';
  return text;
}
