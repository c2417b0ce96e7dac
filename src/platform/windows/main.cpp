// The program's entry on Windows: the wide-character one, so the arguments arrive as the
// system holds them, whatever the code page.
#include <string>
#include <vector>

#include "platform/ProgramEntry.h"

int wmain(int argc, wchar_t** argv) {
  std::vector<std::u16string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(reinterpret_cast<const char16_t*>(argv[i]));
  return ProgramMain(std::move(args));
}
