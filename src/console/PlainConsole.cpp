/*
 * Turns settled rows into UTF-8 lines: Present writes the rows from written_ up to settleRow_ and
 * then drops them from the buffer, so each goes out once. Finish settles the remaining content
 * first, and WriteFailure finishes before it uses the other sink.
 */
#include "console/PlainConsole.h"

#include <algorithm>
#include <vector>

#include "console/ConsoleText.h"

PlainConsole::~PlainConsole() { Finish(); }

void PlainConsole::Present() {
  if (settleRow_ <= written_) return;
  std::string bytes;
  std::vector<ShownCell> shown;
  for (int32_t row = written_; row < settleRow_; ++row) {
    ShowRow(buffer_.Row(row), ShowMode::Text, shown);
    // last.base() is one past the last non-blank cell; for an all-blank row it equals begin(),
    // which leaves just the newline.
    const auto last =
        std::find_if(shown.rbegin(), shown.rend(), [](const ShownCell& c) { return !c.blank; });
    for (auto it = shown.begin(); it != last.base(); ++it) bytes += it->text;
    bytes.push_back('\n');
  }
  written_ = settleRow_;
  buffer_.DropRowsAbove(written_);
  out_.Write(bytes);
}

void PlainConsole::Finish() {
  Settle(ContentEnd(std::max(written_, settleRow_)));
  Present();
}

void PlainConsole::WriteFailure(std::u16string_view text) {
  if (failures_ == nullptr) {
    Write(text);
    return;
  }
  // What came before goes out first, so that both streams read in order in one log.
  PlainConsole::Finish();
  PlainConsole failure(*failures_, Width());
  failure.Write(text);
  failure.Finish();
}
