#include "discovery/FallbackPath.h"

#include <cstdint>
#include <string_view>

#include "platform/FileListing.h"
#include "platform/Paths.h"

namespace {

// Any name that is there counts as taken. A dangling link: creating the list through it would
// write wherever the link points, in a folder that others can write to. A folder: the list
// cannot be created there, and nobody else should be able to block the fallback with one.
bool IsTaken(const FileSystem& files, const std::u16string& path) { return files.ItemExists(path); }

std::u16string DecimalText(uint32_t value) {
  std::u16string digits;
  do {
    digits.insert(digits.begin(), static_cast<char16_t>(u'0' + value % 10));
    value /= 10;
  } while (value != 0);
  return digits;
}

}  // namespace

std::u16string FallbackBadListPath(const FileSystem& files) {
  // Absolute, so that the summary names the list wherever it is read; $TMPDIR may be relative.
  std::u16string folder = files.TemporaryFolder();
  std::u16string absolute;
  if (files.AbsoluteText(folder, absolute)) folder = absolute;
  const std::u16string base = JoinPath(folder, u"TEMP_BadFiles");
  std::u16string candidate = base + u".txt";
  if (!IsTaken(files, candidate)) return candidate;
  for (uint32_t counter = 0;; ++counter) {
    candidate = base + u"-" + DecimalText(counter) + u".txt";
    if (!IsTaken(files, candidate)) return candidate;
    if (counter == UINT32_MAX) return {};
  }
}
