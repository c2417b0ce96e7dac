/*
 * Makes the title and text printable with ShownBytes, then writes and flushes them to standard
 * error as one message.
 */
#include "platform/StderrMessageBox.h"

#include <cstdio>
#include <string>

#include "platform/ShownText.h"

void StderrMessageBox::Show(std::u16string_view title, std::u16string_view text, BoxIcon) {
  const std::string out = ShownBytes(title) + " " + ShownBytes(text) + "\n";
  std::fwrite(out.data(), 1, out.size(), stderr);
  std::fflush(stderr);
}
