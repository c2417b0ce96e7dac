#pragma once
// The desktop's message box (MessageBoxW). Where the desktop cannot show one (no interactive
// desktop, or Wine without a display: the call fails at once) the message goes to a fallback.
#include "platform/MessageBox.h"

/// True when the process's window station is the interactive one that a user sees. A box shown
/// elsewhere (a service, a task run whether or not the user is logged on, an SSH session) would
/// wait for ever on a desktop nobody can reach.
bool VisibleDesktop();

class DesktopMessageBox : public MessageBox {
 public:
  /// `fallback` shows the message when the desktop cannot.
  explicit DesktopMessageBox(MessageBox& fallback) : fallback_(fallback) {}

  /// A modal box without an owner, brought to the foreground, with only an OK button and the
  /// warning or exclamation icon; returns when the user has closed it.
  void Show(std::u16string_view title, std::u16string_view text, BoxIcon icon) override;

 private:
  MessageBox& fallback_;
};
