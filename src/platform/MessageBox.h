#pragma once
// A modal message: the only way the support library and the registration talk to the user
// outside the console display.
#include <string_view>

enum class BoxIcon { Warning, Exclamation };

class MessageBox {
 public:
  virtual ~MessageBox() = default;
  /// Shows the box and returns when the user has closed it (or at once without a terminal).
  virtual void Show(std::u16string_view title, std::u16string_view text, BoxIcon icon) = 0;
};

/// The box in use; a plain stderr box until the console installs its own. Tests install fakes.
MessageBox& CurrentMessageBox();
void SetMessageBox(MessageBox* box);  // null restores the default
