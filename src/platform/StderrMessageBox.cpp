#include "platform/StderrMessageBox.h"

#include <cstdio>
#include <string>

#include "platform/CodePoint.h"
#include "platform/ConsoleText.h"
#include "platform/Utf.h"

namespace {

void AppendShown(std::string& out, std::u16string_view text) {
  for (const char32_t ch : CodePoints(text)) {
    if (ch == U'\n')
      out.push_back('\n');
    else
      AppendUtf8(out, ShownChar(ch));
  }
}

}  // namespace

void StderrMessageBox::Show(std::u16string_view title, std::u16string_view text, BoxIcon) {
  std::string out;
  AppendShown(out, title);
  out.push_back(' ');
  AppendShown(out, text);
  out.push_back('\n');
  std::fwrite(out.data(), 1, out.size(), stderr);
  std::fflush(stderr);
}
