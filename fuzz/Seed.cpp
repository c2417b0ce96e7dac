// fuzz_seed DIR: writes the starting corpora of the fuzz targets below DIR, generated each time
// (DIR/wavpack from the fixture generator's kinds, DIR/paths from a few typical inputs).
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "fixtures/Fixtures.h"

namespace {

// Inputs beyond this are cut by the runner's -max_len; leave them out.
constexpr size_t kMaxInput = 65536;

// False means that the file could not be opened; an empty file is a success that leaves `bytes`
// empty.
bool ReadWhole(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool Write(const std::string& path, const std::string& bytes) {
  std::string error;
  if (fixtures::WriteFile(path, bytes, &error)) return true;
  std::fprintf(stderr, "fuzz_seed: %s\n", error.c_str());
  return false;
}

// The wavpack target's layout: flag byte, then the .wv alone, or its 16-bit length, it, the .wvc.
std::string WavpackInput(const std::string& wv, const std::string* wvc) {
  if (!wvc) return std::string(1, '\0') + wv;
  std::string input(1, '\1');
  // Low byte first: 700 (0x02BC) is stored as BC 02. Two bytes hold at most 65535, and SeedWavpack
  // skips longer files before writing.
  input.push_back(static_cast<char>(wv.size() & 0xFF));
  input.push_back(static_cast<char>(wv.size() >> 8));
  return input + wv + *wvc;
}

// One string as FuzzedDataProvider::ConsumeRandomLengthString reads it back.
std::string Field(const std::string& text) {
  // The reader takes a doubled backslash as one and ends the string at a backslash followed by
  // anything else, so a\b is written as a\\b\|. Undoubled, it would end the string early and push
  // the rest into the next field.
  std::string out;
  for (char c : text) {
    out.push_back(c);
    if (c == '\\') out.push_back('\\');
  }
  return out + "\\|";
}

std::string Utf16Le(const std::u16string& text) {
  std::string out;
  for (char16_t u : text) {
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>(u >> 8));
  }
  return out;
}

int SeedWavpack(const std::string& out) {
  fixtures::TempDir tmp;
  if (tmp.path().empty()) return 1;
  int written = 0;
  for (const fixtures::Kind& kind : fixtures::StandardKinds()) {
    // Short files in several blocks: small inputs run fast and still reach every block path.
    fixtures::AudioSpec audio = kind.audio;
    // A multiple of 4096 frames becomes 4096, which is 16 blocks of 256; any other length is
    // capped at 1024, or 4 blocks. So 8192 gives 4096, 44100 gives 1024 and 500 stays 500.
    audio.frames = audio.frames % 4096 == 0 ? 4096 : std::min<uint32_t>(audio.frames, 1024);
    fixtures::EncodeSpec encode = kind.encode;
    encode.blockSamples = 256;
    fixtures::Expected e;
    std::string error;
    if (!fixtures::WriteWavpack(tmp.path() + "/" + kind.name + ".wv", audio, encode, &e, &error)) {
      std::fprintf(stderr, "fuzz_seed: %s: %s\n", kind.name, error.c_str());
      return 1;
    }
    std::string wv, wvc;
    if (!ReadWhole(e.path, wv) || (!e.wvcPath.empty() && !ReadWhole(e.wvcPath, wvc))) return 1;
    const std::string input = WavpackInput(wv, e.wvcPath.empty() ? nullptr : &wvc);
    // A kind that is too large is skipped, not an error, and is missing from the count. At the
    // present kMaxInput the first test covers the second; the second matters once kMaxInput is
    // raised, as the length field would then overflow.
    if (input.size() > kMaxInput || wv.size() > 0xFFFF) continue;
    if (!Write(out + "/seed-" + kind.name, input)) return 1;
    ++written;
  }
  // The explicit length of 16 keeps the four zero bytes; without it the string would end after
  // "RIFF".
  if (!Write(out + "/seed-not-wavpack",
             WavpackInput(std::string("RIFF\0\0\0\0WAVEfmt ", 16) + "not really audio", nullptr)))
    return 1;
  std::printf("fuzz_seed: %d WavPack seeds in %s\n", written, out.c_str());
  return 0;
}

int SeedPaths(const std::string& out) {
  // Mountinfo writes special characters in octal, \040 for a space and \134 for a backslash; the
  // cases below use the decoded names. No line mounts "/", yet CheckMountTable demands it of the
  // resulting table.
  const std::string mountinfo =
      "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
      "36 35 98:0 /mnt1 /mnt/parent rw,noatime master:1 - ext3 /dev/root rw\n"
      "41 28 8:17 / /media/My\\040Disk rw - vfat /dev/sdb1 rw\n"
      "42 28 8:18 / /srv/back\\134slash/ rw - ext4 /dev/sdb2 rw\n";
  struct Case {
    const char* path;
    std::u16string pattern;
  };
  const Case cases[] = {
      {"/media/My Disk/$RECYCLE.BIN/S-1-5-21", u" Locating all .wv files below '%s': "},
      {"/mnt/parent/lost+found/", u" %i files checked, % 4i bad, %02x %S %c %%\n"},
      {"/srv/back\\slash/.Trash-1000/files", u"%-8s|%08.3d|%#x|%.2s|%u"},
      {"relative/../System Volume Information/x/", u"%s %s %s %s %s %s %s %s %s %s"},
      {"/", u"%"},
      {"Caf\xC3\xA9/\xFF\xFE.wv", u"\u00e9\U0001F600 %99999999s %S"},
  };
  int n = 0;
  for (const Case& c : cases) {
    // The pattern goes last and without an end mark, since the target takes all remaining bytes as
    // UTF-16LE.
    const std::string input = Field(mountinfo) + Field(c.path) + Utf16Le(c.pattern);
    if (!Write(out + "/seed-" + std::to_string(++n), input)) return 1;
  }
  std::printf("fuzz_seed: %d path seeds in %s\n", n, out.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: fuzz_seed DIR\n", stderr);
    return 2;
  }
  const std::string dir = argv[1];
  std::string error;
  if (!fixtures::MakeDirs(dir + "/wavpack", &error) ||
      !fixtures::MakeDirs(dir + "/paths", &error)) {
    std::fprintf(stderr, "fuzz_seed: %s\n", error.c_str());
    return 1;
  }
  // A failure here ends the run with its code before any path seed is written.
  if (const int rc = SeedWavpack(dir + "/wavpack")) return rc;
  return SeedPaths(dir + "/paths");
}
