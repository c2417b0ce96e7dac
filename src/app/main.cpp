#include <string>
#include <vector>

#include "app/RunSequence.h"
#include "platform/Console.h"

int main(int argc, char** argv) {
  RunHooks hooks = DefaultRunHooks();
  std::unique_ptr<Console> console = OpenStandardConsole();
  std::vector<std::string> args(argv + 1, argv + argc);
  return RunQuillbrook(*console, args, hooks);
}
