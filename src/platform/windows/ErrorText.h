#pragma once
// The system's words for an error code, as the reports quote them.
#include <string>

#include "platform/windows/WinApi.h"

/// The system's message for `error` as one line of plain text, its first letter lower-case and
/// without the closing full stop ("access is denied"); "error N" when the system has none.
std::u16string ErrorText(DWORD error);
