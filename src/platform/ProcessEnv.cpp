/*
 * Thin wrappers over system calls that turn their results into a bool, a path or a wait.
 */
#include "platform/ProcessEnv.h"

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <thread>

#include "support/text/Utf.h"

bool CurrentFolder(std::string& path) {
  // With a null buffer getcwd allocates as much as the path needs, so free must release it.
  std::unique_ptr<char, void (*)(void*)> cwd(::getcwd(nullptr, 0), ::free);
  if (!cwd) return false;
  path = cwd.get();
  return true;
}

bool IsFolder(std::u16string_view path) {
  struct stat st;
  return ::stat(EncodeBytes(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool RemoveFile(const std::string& pathBytes) { return ::unlink(pathBytes.c_str()) == 0; }

void SleepMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool StdoutIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }
