/*
 * Names the file behind an open stream through its /proc/self/fd link.
 */
#include "app/StreamPath.h"

#include <unistd.h>

#include "platform/Utf.h"

namespace apptest {

std::u16string StreamPath(std::FILE* stream) {
  char target[4096];
  const std::string link = "/proc/self/fd/" + std::to_string(::fileno(stream));
  // readlink writes no terminator, so n alone bounds the text.
  const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
  return n > 0 ? DecodeBytes(std::string_view(target, static_cast<size_t>(n))) : u"";
}

}  // namespace apptest
