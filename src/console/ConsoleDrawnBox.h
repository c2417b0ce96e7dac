#pragma once
// A message box drawn into the console itself, for when the desktop cannot show one: the
// framed block of the terminal build, printed at the cursor, then a wait for a key as a modal
// box would (when someone can press one).
#include "platform/Console.h"
#include "platform/MessageBox.h"

class ConsoleDrawnBox : public MessageBox {
 public:
  explicit ConsoleDrawnBox(Console& console) : console_(console) {}
  void Show(std::u16string_view title, std::u16string_view text, BoxIcon icon) override;

 private:
  Console& console_;
};
