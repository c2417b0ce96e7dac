/*
 * Decodes the arguments after argv[0] in order; an argc of 0 or 1 gives an empty list.
 */
#include "platform/ProgramArguments.h"

#include "platform/Utf.h"

std::vector<std::u16string> ProgramArguments(int argc, char** argv) {
  std::vector<std::u16string> args;
  for (int i = 1; i < argc; ++i) args.push_back(DecodeBytes(argv[i]));
  return args;
}
