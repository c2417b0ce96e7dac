/*
 * Fixed answers for this platform: a failed run's status, the line ending and the words help text
 * uses.
 */
#include "platform/SystemConventions.h"

int FailedRunStatus() { return 911; }

const char* TextLineEnd() { return "\r\n"; }

const HelpWords& SystemHelpWords() {
  static const HelpWords words{"quillbrook.exe", "%TEMP%", ".\\", "", ""};
  return words;
}
