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

/// The system's own box, used until a console installs its own: on Linux the text on standard
/// error; on Windows the desktop's message box, or standard error where none can be shown.
MessageBox& SystemMessageBox();

/// The box in use: the one installed last, else the system's. Tests install fakes.
MessageBox& CurrentMessageBox();
void SetMessageBox(MessageBox* box);  // null restores the system's box
