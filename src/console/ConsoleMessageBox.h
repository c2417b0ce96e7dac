#pragma once
// A message box on the terminal: a framed block (title, text, "[ OK ]") printed for good
// between the settled output and the live region, then a wait for a key as a modal box would.
#include <functional>

#include "console/TerminalConsole.h"
#include "platform/MessageBox.h"

class ConsoleMessageBox : public MessageBox {
 public:
  /// `waitForKey` runs after the box is drawn (the standard one waits only when stdin is a
  /// terminal).
  ConsoleMessageBox(TerminalConsole& console, std::function<void()> waitForKey)
      : console_(console), waitForKey_(std::move(waitForKey)) {}

  void Show(std::u16string_view title, std::u16string_view text, BoxIcon icon) override;

  /// The box as rows of a buffer `width` columns wide (at most; narrower for short text).
  static ScreenBuffer Layout(std::u16string_view title, std::u16string_view text, int32_t width);

 private:
  TerminalConsole& console_;
  std::function<void()> waitForKey_;
};
