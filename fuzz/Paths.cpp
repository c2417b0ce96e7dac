// The path and name functions on arbitrary input: the lossless byte/text conversion (checked
// exact), the argument's clean-up, the system-folder tests against a mount table taken from the
// input, and the formatter over arbitrary patterns.
//
// Input: the whole of it is first a byte string for the conversion. Then, read with
// FuzzedDataProvider: the mountinfo text, the path's bytes, and the rest as a UTF-16LE pattern.
#include "platform/Paths.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "discovery/PathClassify.h"
#include "platform/CodePoint.h"
#include "platform/Utf.h"
#include "platform/linux/Drives.h"
#include "support/text/Format.h"

namespace {

// Aborting is what makes libFuzzer keep the input as a crash; a broken rule that was only printed
// would let the run go on.
[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "contract broken: %s\n", what);
  std::abort();
}

// A proper pair comes out of CodePoints as one value above 0xFFFF (D83D DE00 as 1F600), so a
// surrogate value seen here had no partner.
bool HasLoneSurrogate(std::u16string_view text) {
  for (const char32_t ch : CodePoints(text)) {
    if (IsSurrogate(ch)) return true;
  }
  return false;
}

void CheckConversion(std::string_view bytes) {
  const std::u16string text = DecodeBytes(bytes);
  if (EncodeBytes(text) != bytes) Fail("EncodeBytes(DecodeBytes(b)) != b");
  // The only lone surrogates a decode makes are the escapes.
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
        Fail("lone high surrogate decoded");
      // Steps over the pair's low half, already checked; on a turn of its own it would be reported
      // as a lone low surrogate.
      ++i;
    } else if (u >= 0xDC00 && u <= 0xDFFF && !IsEscapedByte(u)) {
      Fail("lone low surrogate outside the escapes decoded");
    }
  }
  // Well-formed UTF-16 survives the way out and back.
  std::u16string wide(bytes.size() / 2, u'\0');
  // An odd last byte is dropped, so 5 bytes give 2 units. The casts to uint8_t matter where char
  // is signed: E9 would extend to FFFFFFE9 and overwrite the high byte.
  for (size_t i = 0; i < wide.size(); ++i)
    wide[i] = static_cast<char16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                    static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
  // Text with lone surrogates is left out, as it need not come back: escapes whose bytes together
  // form valid UTF-8 can return as that character.
  if (!HasLoneSurrogate(wide) && DecodeBytes(EncodeBytes(wide)) != wide)
    Fail("valid UTF-16 not restored");
}

void CheckMountTable(const MountTable& mounts) {
  const auto& points = mounts.Points();
  if (!std::binary_search(points.begin(), points.end(), std::u16string(u"/")))
    Fail("root not a mount point");
  // With greater_equal the search stops at a neighbour that is smaller or equal, so one pass
  // catches both disorder and duplicates ("/a", "/a").
  if (std::adjacent_find(points.begin(), points.end(), std::greater_equal<>()) != points.end())
    Fail("mount points not sorted and unique");
  for (const std::u16string& p : points) {
    if (p.empty() || p[0] != u'/') Fail("mount point not absolute");
    if (!mounts.IsDriveRoot(p)) Fail("listed mount point not found");
  }
}

void CheckPath(const std::u16string& path, const MountTable& mounts) {
  std::u16string clean = path;
  NormalisePath(clean);
  const bool unchanged = clean == path;
  // "/a/" may become "/a", and "/a//" only "/a/"; "/" must stay whole, hence the demand for more
  // than one character.
  const bool oneSlashOff = path.size() > 1 && path.back() == u'/' &&
                           clean.size() + 1 == path.size() &&
                           std::u16string_view(path).starts_with(clean);
  if (!unchanged && !oneSlashOff) Fail("NormalisePath did more than remove one trailing '/'");

  // The const reference gives both pointers in the loop's list one type; with &clean, a pointer to
  // non-const, the list would not compile.
  const std::u16string& cleaned = clean;
  for (const std::u16string* p : {&path, &cleaned}) {
    std::u16string name;
    if (FirstFolderName(*p, name, mounts)) {
      if (name.empty() || name.find(u'/') != std::u16string::npos)
        Fail("first folder name not one component");
      if (name == u"." || name == u"..") Fail("first folder name not resolved");
    }
    const bool recycle = IsRecycleBin(*p, mounts);
    const bool volumeInfo = IsVolumeInfoFolder(*p, mounts);
    if (recycle && volumeInfo) Fail("both a recycle bin and a volume-information folder");
    (void)IsDrive(*p, mounts);
    std::u16string absolute;
    if (AbsolutePath(*p, absolute) && (absolute.empty() || absolute[0] != u'/'))
      Fail("absolute form not absolute");
  }

  std::u16string absolute;
  if (AbsolutePath(path, absolute)) {
    (void)SystemFolderAt(absolute, mounts);
    const std::u16string_view mount = mounts.RootOf(absolute);
    if (mount.empty() || !std::u16string_view(absolute).starts_with(mount))
      Fail("containing mount point not a prefix");
  }
}

void CheckFormat(std::u16string_view pattern) {
  // Holds a surrogate pair and ends in an unpaired unit; the narrow text beside it ends in bytes
  // FF and FE, which never occur in UTF-8.
  static const std::u16string wide = u"D\u00e9j\u00e0 vu \U0001F600/\xDC80";
  const std::string narrow = "Caf\xC3\xA9 \xFF\xFE";
  (void)FormatText(pattern);
  (void)FormatText(pattern, wide);
  (void)FormatText(pattern, narrow, -2147483647 - 1, 4294967295u, char16_t(0xD800));
  (void)FormatText(pattern, wide, narrow, static_cast<long long>(INT64_MIN),
                   static_cast<unsigned long long>(UINT64_MAX), u'%', 0, -1,
                   static_cast<const char16_t*>(nullptr), static_cast<const char*>(nullptr));
  // The two arguments have no directive to use them, and must leave no trace in the result.
  if (pattern.find(u'%') == std::u16string_view::npos && FormatText(pattern, 1, wide) != pattern)
    Fail("text without directives changed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckConversion(std::string_view(reinterpret_cast<const char*>(data), size));

  FuzzedDataProvider input(data, size);
  // The order of these reads is the input's layout, which SeedPaths writes too, so the two must
  // change together.
  const MountTable mounts = MountTable::FromMountInfo(input.ConsumeRandomLengthString(4096));
  CheckMountTable(mounts);
  CheckPath(DecodeBytes(input.ConsumeRandomLengthString(4096)), mounts);

  const std::vector<uint8_t> rest = input.ConsumeRemainingBytes<uint8_t>();
  std::u16string pattern(rest.size() / 2, u'\0');
  for (size_t i = 0; i < pattern.size(); ++i)
    pattern[i] = static_cast<char16_t>(rest[2 * i] | rest[2 * i + 1] << 8);
  CheckFormat(pattern);
  return 0;
}
