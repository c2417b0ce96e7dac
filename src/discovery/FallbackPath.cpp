#include "discovery/FallbackPath.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "discovery/PathClassify.h"
#include "platform/FileListing.h"
#include "support/text/Utf.h"

namespace {

std::u16string TempFolder() {
  const char* value = std::getenv("TMPDIR");
  std::u16string folder = DecodeBytes(value != nullptr && value[0] != 0 ? value : "/tmp");
  if (!folder.empty() && folder.back() == u'/') folder.pop_back();
  return folder;
}

// Any name that is there counts as taken. A dangling link: creating the list through it would
// write wherever the link points, in a folder that others can write to. A folder: the list
// cannot be created there, and nobody else should be able to block the fallback with one.
bool IsTaken(const std::u16string& path) {
  const std::string bytes = EncodeBytes(path);
  return ItemKindOf(bytes) != ItemKind::Missing || IsSymbolicLink(bytes);
}

std::u16string DecimalText(uint32_t value) {
  std::u16string digits;
  do {
    digits.insert(digits.begin(), static_cast<char16_t>(u'0' + value % 10));
    value /= 10;
  } while (value != 0);
  return digits;
}

}  // namespace

std::u16string FallbackBadListPath() {
  const std::u16string base = TempFolder() + u"/TEMP_BadFiles";
  std::u16string candidate = base + u".txt";
  if (!IsTaken(candidate)) return candidate;
  for (uint32_t counter = 0;; ++counter) {
    candidate = base + u"-" + DecimalText(counter) + u".txt";
    if (!IsTaken(candidate)) return candidate;
    if (counter == UINT32_MAX) return {};
  }
}
