#include "support/text/Warnings.h"

#include "platform/MessageBox.h"
#include "support/text/LogFile.h"

uint32_t logVerbosity = 0;

namespace {

constexpr size_t kMessageLimit = 1023;
constexpr std::u16string_view kRule =
    u"________________________________________________________________________________\n";

}  // namespace

void ReportWarningText(std::u16string text) {
  if (text.size() > kMessageLimit) text.resize(kMessageLimit);
  // Tested before every step: a failed write in one of them ends logging.
  if (activeLog) activeLog->WriteUnchecked(kRule);
  if (activeLog) activeLog->WriteLine(u"");
  if (activeLog) activeLog->WriteLine(u"*WARNING*: %s", text);
  if (activeLog) activeLog->WriteUnchecked(kRule);
  CurrentMessageBox().Show(u"Quillbrook WARNING:", text, BoxIcon::Warning);
}

void LogMessageText(uint32_t level, std::u16string text) {
  if (!activeLog || level > logVerbosity) return;
  if (text.size() > kMessageLimit) text.resize(kMessageLimit);
  activeLog->WriteTaggedLine(u"THD", u"%s", text);  // already formatted: a '%' in it is literal
}
