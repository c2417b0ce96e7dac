#pragma once
// A message box where nobody can close one: the text goes to standard error and the program
// goes on.
#include "platform/MessageBox.h"

class StderrMessageBox : public MessageBox {
 public:
  /// Writes the title and the text as one message; line feeds are kept, every other control
  /// character and every lone surrogate is replaced, since the text may carry outside names.
  void Show(std::u16string_view title, std::u16string_view text, BoxIcon icon) override;
};
