/*
 * Shows a message on the desktop when someone can see it there, and hands it to the fallback
 * otherwise.
 */
#include "platform/windows/MessageBox.h"

#include "platform/StderrMessageBox.h"
#include "platform/windows/WideText.h"
#include "platform/windows/WinApi.h"

bool VisibleDesktop() {
  USEROBJECTFLAGS flags;
  // A failed query counts as not visible, so the message still reaches the fallback.
  return GetUserObjectInformationW(GetProcessWindowStation(), UOI_FLAGS, &flags, sizeof flags,
                                   nullptr) &&
         (flags.dwFlags & WSF_VISIBLE) != 0;
}

void DesktopMessageBox::Show(std::u16string_view title, std::u16string_view text, BoxIcon icon) {
  if (!VisibleDesktop()) {
    fallback_.Show(title, text, icon);
    return;
  }
  const UINT style =
      MB_OK | MB_SETFOREGROUND | (icon == BoxIcon::Warning ? MB_ICONWARNING : MB_ICONEXCLAMATION);
  // 0 is a failure, and so is -1, which Wine returns when it has no display.
  const int result = MessageBoxW(nullptr, WideOf(text).c_str(), WideOf(title).c_str(), style);
  if (result <= 0) fallback_.Show(title, text, icon);
}

MessageBox& SystemMessageBox() {
  // Must come before `box`, which keeps a reference to it; statics are destroyed in reverse order.
  static StderrMessageBox standardError;
  static DesktopMessageBox box(standardError);
  return box;
}
