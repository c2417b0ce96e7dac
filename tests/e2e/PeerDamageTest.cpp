// Seeded random damage on files that the wavpack command-line encoder and ffmpeg make, judged by
// the real binary and by `wvunpack -q -v -m` side by side. Every copy the peer fails must be bad
// here; a copy only this program fails is a fault found beyond the peer (a lost start, which no
// peer sees without a digest, or damage ffmpeg's decoder reports too), or a bug.
//
// QB_DAMAGE_COPIES (default 300) copies, from QB_DAMAGE_SEED (default 20; "random" picks one);
// QB_DAMAGE_COPY=N checks only copy N of the seed, to replay a failure. Failing copies are kept
// in $TMPDIR/qb-damage-<seed>/ with the files they were made from.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/BadList.h"
#include "e2e/Runner.h"
#include "fixtures/Fixtures.h"
#include "verify/Wvunpack.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using verifytest::RunCommand;

// ---- Sources and layouts ------------------------------------------------------------------

void PutLe(std::string& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

// One second of stereo DSD64 as a DSF file holds it: a tone through a sigma-delta modulator,
// least significant bit first, in blocks of 4096 bytes per channel.
std::string DsfBytes() {
  constexpr uint32_t kRate = 2822400, kBlock = 4096;
  constexpr int kChannels = 2;
  const uint64_t bits = kRate;
  const uint64_t bytesPerChannel = bits / 8;
  const uint64_t blocks = (bytesPerChannel + kBlock - 1) / kBlock;
  std::string data(blocks * kBlock * kChannels, '\0');
  for (int c = 0; c < kChannels; ++c) {
    double integral = 0, out = 0;
    for (uint64_t i = 0; i < bits; ++i) {
      const double x = 0.5 * std::sin(2 * M_PI * (440.0 + 110 * c) * i / kRate);
      integral += x - out;
      out = integral >= 0 ? 1 : -1;
      const uint64_t byte = i / 8;
      if (integral >= 0)
        data[(byte / kBlock) * kBlock * kChannels + c * kBlock + byte % kBlock] |=
            static_cast<char>(1 << (i % 8));
    }
  }
  std::string dsf = "DSD ";
  PutLe(dsf, 28, 8);
  PutLe(dsf, 28 + 52 + 12 + data.size(), 8);
  PutLe(dsf, 0, 8);
  dsf += "fmt ";
  PutLe(dsf, 52, 8);
  for (const uint32_t v : {1u, 0u, 2u, 2u, kRate, 1u}) PutLe(dsf, v, 4);
  PutLe(dsf, bits, 8);
  PutLe(dsf, kBlock, 4);
  PutLe(dsf, 0, 4);
  dsf += "data";
  PutLe(dsf, 12 + data.size(), 8);
  return dsf + data;
}

struct Source {
  const char* name;              // file name
  std::vector<std::string> sox;  // sox's arguments after "-n"; empty: written here (DSF)
};

// Two seconds of music-like sound: noise and tones, at levels that keep blocks realistic.
const Source kSources[] = {
    {"s16.wav", {"-r", "44100", "-b", "16", "-c", "2"}},
    {"s8.wav", {"-r", "44100", "-b", "8", "-c", "2"}},
    {"f32.wav", {"-r", "48000", "-e", "floating-point", "-b", "32", "-c", "2"}},
    {"s24-51.wav", {"-r", "48000", "-b", "24", "-c", "6"}},
    {"mono.wav", {"-r", "44100", "-b", "16", "-c", "1"}},
    {"s16.aiff", {"-r", "44100", "-b", "16", "-c", "2"}},
    {"s24.caf", {"-r", "96000", "-b", "24", "-c", "2"}},
    {"dsd.dsf", {}},
};

struct Layout {
  const char* name;
  const char* source;
  // The command; "IN" and "OUT" stand for the source and the .wv made.
  std::vector<std::string> command;
  bool correction = false;  // a .wvc is made beside it
};

const std::vector<std::string> kWavpack = {"wavpack", "-q", "-y"};

std::vector<std::string> Wavpack(std::vector<std::string> options) {
  std::vector<std::string> c = kWavpack;
  c.insert(c.end(), options.begin(), options.end());
  c.insert(c.end(), {"IN", "-o", "OUT"});
  return c;
}

std::vector<std::string> Ffmpeg() {
  return {"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", "IN", "-c:a", "wavpack", "OUT"};
}

const std::vector<Layout>& Layouts() {
  static const std::vector<Layout> layouts = {
      {"default", "s16.wav", Wavpack({})},
      {"md5", "s16.wav", Wavpack({"-m"})},
      {"hhx3", "s16.wav", Wavpack({"-hh", "-x3", "-m"})},
      {"hybrid-wvc", "s16.wav", Wavpack({"-b3", "-c", "-m"}), true},
      {"hybrid-lossy", "s16.wav", Wavpack({"-b3", "-m"})},
      {"float", "f32.wav", Wavpack({"-m"})},
      {"8bit", "s8.wav", Wavpack({"-m"})},
      {"5.1-24bit", "s24-51.wav", Wavpack({"-m"})},
      {"dsd", "dsd.dsf", Wavpack({"-m"})},
      {"aiff", "s16.aiff", Wavpack({"-m"})},
      {"caf-24bit", "s24.caf", Wavpack({"-m"})},
      {"mono-fast", "mono.wav", Wavpack({"-f", "-m"})},
      // Read from a pipe and written to one, the encoder never learns the length.
      {"unknown-length",
       "s16.wav",
       {"sh", "-c", "cat \"$1\" | wavpack -q -m -i -y - -o - | cat >\"$2\"", "sh", "IN", "OUT"}},
      {"ffmpeg", "s16.wav", Ffmpeg()},
      {"ffmpeg-5.1", "s24-51.wav", Ffmpeg()},
  };
  return layouts;
}

// ---- Damage -------------------------------------------------------------------------------

enum Kind {
  kFlips,
  kRandomRun,
  kZero512,
  kZero4096,
  kTruncate,
  kInsert,
  kDelete,
  kDropBlock,
  kDuplicateBlock,
  kSwapBlocks,
  kDropFirstBlock,
  kKinds
};

using Rng = std::mt19937_64;

size_t Below(Rng& rng, size_t n) {
  return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(rng);
}

// Damages `bytes` one way and says how.
std::string Damage(Rng& rng, std::string& bytes) {
  const size_t size = bytes.size();
  const std::vector<fixtures::Block> blocks = fixtures::ParseBlocks(bytes);
  Kind kind = static_cast<Kind>(Below(rng, kKinds));
  if (kind >= kDropBlock && blocks.size() < 2) kind = kFlips;
  std::ostringstream what;
  switch (kind) {
    case kFlips: {
      const size_t n = 1 + Below(rng, 8);
      what << "bits flipped at";
      for (size_t i = 0; i < n; ++i) {
        const size_t at = Below(rng, size);
        const int bit = static_cast<int>(Below(rng, 8));
        bytes[at] = static_cast<char>(bytes[at] ^ (1 << bit));
        what << " " << at << ":" << bit;
      }
      break;
    }
    case kRandomRun: {
      const size_t at = Below(rng, size);
      const size_t n = std::min(size - at, 1 + Below(rng, 256));
      for (size_t i = 0; i < n; ++i) bytes[at + i] = static_cast<char>(Below(rng, 256));
      what << n << " random bytes at " << at;
      break;
    }
    case kZero512:
    case kZero4096: {
      // Disks lose a file's first sector most often: one copy in four there.
      const size_t sector = kind == kZero512 ? 512 : 4096;
      const size_t at = Below(rng, 4) == 0 ? 0 : Below(rng, (size + sector - 1) / sector) * sector;
      const size_t n = std::min(sector, size - at);
      std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), n, '\0');
      what << sector << " bytes zeroed at " << at;
      break;
    }
    case kTruncate: {
      const size_t at = 1 + Below(rng, size - 1);
      bytes.resize(at);
      what << "cut at " << at << " of " << size;
      break;
    }
    case kInsert: {
      const size_t at = Below(rng, size + 1);
      const size_t n = 1 + Below(rng, 64);
      std::string more;
      for (size_t i = 0; i < n; ++i) more.push_back(static_cast<char>(Below(rng, 256)));
      bytes.insert(at, more);
      what << n << " bytes inserted at " << at;
      break;
    }
    case kDelete: {
      const size_t at = Below(rng, size);
      const size_t n = std::min(size - at, 1 + Below(rng, 64));
      bytes.erase(at, n);
      what << n << " bytes deleted at " << at;
      break;
    }
    case kDropBlock:
    case kDropFirstBlock: {
      const size_t b = kind == kDropFirstBlock ? 0 : Below(rng, blocks.size());
      bytes.erase(blocks[b].offset, blocks[b].size);
      what << "block " << b << " of " << blocks.size() << " dropped";
      break;
    }
    case kDuplicateBlock: {
      const size_t b = Below(rng, blocks.size());
      bytes.insert(blocks[b].offset + blocks[b].size, bytes, blocks[b].offset, blocks[b].size);
      what << "block " << b << " of " << blocks.size() << " duplicated";
      break;
    }
    case kSwapBlocks: {
      const size_t b = Below(rng, blocks.size() - 1);
      const std::string first = bytes.substr(blocks[b].offset, blocks[b].size);
      const std::string second = bytes.substr(blocks[b + 1].offset, blocks[b + 1].size);
      bytes.replace(blocks[b].offset, first.size() + second.size(), second + first);
      what << "blocks " << b << " and " << b + 1 << " of " << blocks.size() << " swapped";
      break;
    }
    case kKinds: break;
  }
  return what.str();
}

// ---- One copy -----------------------------------------------------------------------------

struct Copy {
  size_t number = 0;
  const Layout* layout = nullptr;
  std::string path;    // the damaged .wv
  std::string damage;  // what was done, to which file
  bool wvDamaged = true, wvcDamaged = false;
  // Filled in when judged.
  bool ours = false;  // this program lists it
  std::vector<std::string> lines;
  verifytest::WvunpackResult peer;
  std::string ffmpeg;  // what ffmpeg's decoder said, when asked
  bool ffmpegRejects = false;
};

bool Spit(const std::string& path, const std::string& bytes) {
  std::string error;
  const bool ok = fixtures::WriteFile(path, bytes, &error);
  EXPECT_TRUE(ok) << error;
  return ok;
}

uint64_t SeedFromEnvironment() {
  const char* text = std::getenv("QB_DAMAGE_SEED");
  if (text == nullptr || *text == '\0') return 20;
  if (std::string(text) == "random") return std::random_device{}();
  return std::strtoull(text, nullptr, 10);
}

size_t NumberFromEnvironment(const char* name, size_t otherwise) {
  const char* text = std::getenv(name);
  return text == nullptr || *text == '\0' ? otherwise : std::strtoull(text, nullptr, 10);
}

class PeerDamage : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"wavpack", "wvunpack", "ffmpeg", "sox"})
      if (!verifytest::HaveCommand(tool)) GTEST_SKIP() << tool << " is not installed";
    ASSERT_FALSE(dir_.path().empty());
    sources_ = dir_.path() + "/sources";
    made_ = dir_.path() + "/made";
    fs::create_directories(sources_);
    fs::create_directories(made_);
    for (const Source& s : kSources) {
      const std::string path = sources_ + "/" + s.name;
      if (s.sox.empty()) {
        ASSERT_TRUE(Spit(path, DsfBytes()));
        continue;
      }
      std::vector<std::string> args = {"sox", "-n"};
      args.insert(args.end(), s.sox.begin(), s.sox.end());
      args.insert(args.end(), {path, "synth", "2", "pinknoise", "sine", "330", "sine", "440",
                               "sine", "550", "brownnoise", "sine", "660", "vol", "0.5"});
      const verifytest::CommandResult made = RunCommand(args);
      ASSERT_TRUE(made.ran && made.exitCode == 0) << s.name << ": " << made.output;
    }
    for (const Layout& layout : Layouts()) {
      std::vector<std::string> command = layout.command;
      for (std::string& arg : command) {
        if (arg == "IN") arg = sources_ + "/" + layout.source;
        if (arg == "OUT") arg = Made(layout);
      }
      const verifytest::CommandResult made = RunCommand(command);
      ASSERT_TRUE(made.ran && made.exitCode == 0) << layout.name << ": " << made.output;
      ASSERT_GE(fixtures::ParseBlocks(ReadFile(Made(layout))).size(), 3u) << layout.name;
      ASSERT_EQ(fs::exists(Made(layout) + "c"), layout.correction) << layout.name;
    }
  }

  std::string Made(const Layout& layout) const { return made_ + "/" + layout.name + ".wv"; }

  // Writes copy `number` of `seed` into `folder`: its layout in turn, its damage from the seed.
  Copy MakeCopy(uint64_t seed, size_t number, const std::string& folder) {
    Copy c;
    c.number = number;
    c.layout = &Layouts()[number % Layouts().size()];
    Rng rng(seed * 1000003u + number);
    std::string wv = ReadFile(Made(*c.layout));
    std::string wvc = c.layout->correction ? ReadFile(Made(*c.layout) + "c") : "";
    // A hybrid file's damage falls on the .wv, on its .wvc, or on both.
    const size_t target = c.layout->correction ? Below(rng, 3) : 0;
    c.wvDamaged = target != 1;
    c.wvcDamaged = target != 0;
    if (c.wvDamaged) c.damage = Damage(rng, wv) + " (.wv)";
    if (c.wvcDamaged) c.damage += (c.damage.empty() ? "" : "; ") + Damage(rng, wvc) + " (.wvc)";
    c.path = folder + "/" + std::to_string(number) + "-" + c.layout->name + ".wv";
    Spit(c.path, wv);
    if (c.layout->correction) Spit(c.path + "c", wvc);
    return c;
  }

  // Judges a folder of copies: this program once over all of it, the peer on each.
  void Judge(const std::string& folder, std::vector<Copy>& copies) {
    const RunResult r = RunQuillbrook({.args = {folder}, .timeoutSeconds = 600});
    ASSERT_TRUE(r.exited) << "signal " << r.signal << "\n" << r.out << r.err;
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const auto records = Records(ReadFile(folder + "/BadFiles.txt"));
    for (Copy& c : copies) {
      // A hybrid file's damage is listed under the file that holds it: the .wv, the .wvc or both.
      for (const std::string& path : {c.path, c.path + "c"}) {
        const auto found = records.find(path);
        if (found == records.end()) continue;
        c.ours = true;
        c.lines.insert(c.lines.end(), found->second.begin(), found->second.end());
        EXPECT_EQ(GroupFault(found->second), "") << Describe(c);
      }
    }
    std::atomic<size_t> next{0};
    const auto work = [&] {
      for (size_t i; (i = next++) < copies.size();)
        copies[i].peer = verifytest::RunWvunpack(copies[i].path);
    };
    std::thread other(work);
    work();
    other.join();
  }

  std::string Describe(const Copy& c) const {
    std::ostringstream s;
    s << "seed " << seed_ << ", copy " << c.number << " (" << c.layout->name << "): " << c.damage
      << "\n  replay: QB_DAMAGE_SEED=" << seed_ << " QB_DAMAGE_COPY=" << c.number
      << "\n  quillbrook: " << (c.ours ? "" : "OK");
    for (const std::string& line : c.lines) s << "\n    " << line;
    s << "\n  wvunpack -q -v -m (exit " << c.peer.exitCode << "):\n" << c.peer.output;
    if (!c.ffmpeg.empty()) s << "  ffmpeg: " << c.ffmpeg;
    return s.str();
  }

  // Keeps a failing copy and what it was made from for a closer look.
  void Keep(const Copy& c) {
    const fs::path keep = fs::temp_directory_path() / ("qb-damage-" + std::to_string(seed_));
    std::error_code ignored;
    fs::create_directories(keep, ignored);
    for (const std::string& ending : {std::string(""), std::string("c")}) {
      if (!fs::exists(c.path + ending)) continue;
      fs::copy_file(c.path + ending, keep / fs::path(c.path + ending).filename(),
                    fs::copy_options::overwrite_existing, ignored);
      fs::copy_file(Made(*c.layout) + ending,
                    keep / (std::string("original-") + c.layout->name + ".wv" + ending),
                    fs::copy_options::overwrite_existing, ignored);
    }
    std::cout << "  kept in " << keep.string() << "\n";
  }

  fixtures::TempDir dir_;
  std::string sources_, made_;
  uint64_t seed_ = 0;
};

bool MentionsLostStart(const std::vector<std::string>& lines) {
  for (const std::string& line : lines)
    if (line.starts_with("# Audio missing at the start") ||
        line.starts_with("# First block's frame number damaged"))
      return true;
  return false;
}

// The file announces a digest that cannot be read: its end (the block that holds the digest) is
// lost or damaged, which wvunpack does not report.
bool LostAnnouncedDigest(const std::vector<std::string>& lines) {
  return std::find(lines.begin(), lines.end(), "# Couldn't read MD5 hash.") != lines.end();
}

// Blocks that failed are named in a file that was not damaged.
bool BlamesAnUndamagedFile(const Copy& c) {
  for (const std::string& line : c.lines) {
    if ((line.starts_with("# File has ") && !c.wvDamaged) ||
        (line.starts_with("# Correction file has ") && !c.wvcDamaged)) {
      return true;
    }
  }
  return false;
}

bool ComparesDigest(const std::vector<std::string>& lines) {
  for (const std::string& line : lines)
    if (line.starts_with("#   md5: ") || line == "# Couldn't read MD5 hash.") return true;
  return false;
}

TEST_F(PeerDamage, EveryCopyThePeerFailsIsBadAndEveryOtherBadCopyIsExplained) {
  seed_ = SeedFromEnvironment();
  const size_t copies = NumberFromEnvironment("QB_DAMAGE_COPIES", 300);
  const bool one = std::getenv("QB_DAMAGE_COPY") != nullptr;
  const size_t first = NumberFromEnvironment("QB_DAMAGE_COPY", 0);
  const size_t end = one ? first + 1 : copies;
  std::cout << "seed " << seed_ << ", copies " << first << " to " << end - 1 << " over "
            << Layouts().size() << " layouts\n";

  std::map<std::string, size_t> classes;
  size_t failures = 0;
  constexpr size_t kBatch = 150;
  for (size_t start = first; start < end; start += kBatch) {
    const std::string folder = dir_.path() + "/batch-" + std::to_string(start);
    fs::create_directories(folder);
    std::vector<Copy> batch;
    for (size_t n = start; n < std::min(end, start + kBatch); ++n)
      batch.push_back(MakeCopy(seed_, n, folder));
    Judge(folder, batch);
    if (HasFatalFailure()) return;
    for (Copy& c : batch) {
      const bool peerFails = c.peer.exitCode != 0;
      std::string verdict;
      if (BlamesAnUndamagedFile(c)) {
        verdict = "FAULT: bad blocks named in a file that was not damaged";
      } else if (peerFails && c.ours) {
        verdict = "both bad";
      } else if (peerFails) {
        verdict = "FAULT: the peer fails it, judged OK";
      } else if (!c.ours) {
        verdict = "both OK";
      } else if (MentionsLostStart(c.lines)) {
        verdict = ComparesDigest(c.lines) ? "beyond the peer: lost start"
                                          : "beyond the peer: lost start, no MD5";
      } else if (LostAnnouncedDigest(c.lines)) {
        verdict = "beyond the peer: announced MD5 gone";
      } else {
        // Bad here alone: ffmpeg's decoder must see the damage too.
        const verifytest::CommandResult f =
            RunCommand({"ffmpeg", "-nostdin", "-v", "error", "-i", c.path, "-f", "null", "-"});
        c.ffmpeg = f.output;
        c.ffmpegRejects = !f.ran || f.exitCode != 0 || !f.output.empty();
        verdict = c.ffmpegRejects ? "beyond the peer: ffmpeg sees it too"
                                  : "FAULT: wvunpack and ffmpeg accept it, judged bad";
      }
      ++classes[verdict];
      if (verdict.starts_with("FAULT")) {
        ++failures;
        ADD_FAILURE() << verdict << "\n" << Describe(c);
        Keep(c);
      }
    }
    fs::remove_all(folder);
  }
  for (const auto& [verdict, count] : classes)
    std::cout << "  " << count << "  " << verdict << "\n";
  EXPECT_EQ(failures, 0u);
}

}  // namespace
}  // namespace e2e
