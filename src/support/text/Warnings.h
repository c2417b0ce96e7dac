#pragma once
// Warnings the user must see (a modal box titled "Quillbrook WARNING:") and leveled
// diagnostics that go only to an open log.
#include <cstdint>
#include <string>

#include "support/text/Format.h"

/// Shows the already formatted warning (cut to 1023 characters); framed in the log when one is
/// open.
void ReportWarningText(std::u16string text);

template <class... Args>
void ReportWarning(std::u16string_view pattern, const Args&... args) {
  ReportWarningText(FormatText(pattern, args...));
}

/// Threshold for LogMessage; 0 in this program.
extern uint32_t logVerbosity;

/// Writes the formatted text (cut to 1023 characters) as a "THD" line when a log is open
/// and level <= logVerbosity.
void LogMessageText(uint32_t level, std::u16string text);

template <class... Args>
void LogMessage(uint32_t level, std::u16string_view pattern, const Args&... args) {
  LogMessageText(level, FormatText(pattern, args...));
}
