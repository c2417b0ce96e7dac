// The program's entry on Linux: the arguments are bytes, decoded losslessly.
#include <string>
#include <vector>

#include "platform/ProgramEntry.h"
#include "platform/Utf.h"

int main(int argc, char** argv) {
  std::vector<std::u16string> args;
  for (int i = 1; i < argc; ++i) args.push_back(DecodeBytes(argv[i]));
  return ProgramMain(std::move(args));
}
