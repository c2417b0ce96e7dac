/*
 * Supplies the Linux answers to platform questions; the help words live in a static, so the
 * returned reference stays valid.
 */
#include "platform/SystemConventions.h"

int FailedRunStatus() { return 2; }

const char* TextLineEnd() { return "\n"; }

const HelpWords& SystemHelpWords() {
  static const HelpWords words{
      "quillbrook", "$TMPDIR (or /tmp)", "./",
      "  128+N  the run was ended by signal N (130: Ctrl-C), after a line that says so\n",
      "More in quillbrook(1).\n"};
  return words;
}
