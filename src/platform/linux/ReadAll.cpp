/*
 * Gathers a descriptor's bytes in a local string and hands them over only at end of file, so a
 * failed read leaves the caller's text unchanged.
 */
#include "platform/linux/ReadAll.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

bool ReadAll(int fd, std::string& text, size_t limit) {
  std::string content;
  char chunk[4096];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    content.append(chunk, static_cast<size_t>(n));
    // Checked after appending: exactly limit bytes pass, and the overshoot stays within one chunk.
    if (content.size() > limit) return false;
  }
  text = std::move(content);
  return true;
}

bool ReadWholeFile(const char* path, std::string& text) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ReadAll(fd, text);
  ::close(fd);
  return ok;
}
