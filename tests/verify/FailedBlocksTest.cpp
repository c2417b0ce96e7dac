// Every block that fails is counted once, whatever the size of the decode calls: the worker's
// count against wvunpack's, over a table of buffer sizes.
#include <gtest/gtest.h>
#include <wavpack/wavpack.h>

#include <memory>
#include <string>
#include <vector>

#include "fixtures/Fixtures.h"
#include "verify/DecodeWorker.h"
#include "verify/Harness.h"
#include "verify/WavpackFile.h"
#include "verify/Wvunpack.h"

namespace {

using fixtures::Damage;

// Buffer sizes, in frames: one frame, a few, less than a block, the usual size, exactly the
// blocks of 44.1 kHz files from ffmpeg, and the largest calls the worker ever made.
constexpr uint32_t kReadFrames[] = {1, 7, 1000, 4096, 22050, 87381};

struct Counted {
  uint64_t decoded = 0;
  int errors = 0;
};

// Decodes the whole file on this thread, as a worker with a buffer of `frames` frames does.
Counted DecodeWithFrames(const std::string& path, uint32_t frames) {
  char openError[256];
  WavpackContext* context = OpenForCheck(DecodeBytes(path), openError);
  EXPECT_NE(context, nullptr) << path << ": " << openError;
  if (!context) return {};
  auto slot = std::make_unique<WorkerSlot>();
  slot->wavpack = CheckedFile(context);
  slot->state.store(Running);
  DecodeBuffers buffers(frames * static_cast<uint32_t>(WavpackGetNumChannels(context)));
  EXPECT_TRUE(buffers.Ok());
  const std::atomic<bool> noStop{false};
  DecodeSlotFile(*slot, buffers, noStop);
  return {slot->samplesDecoded.load(), WavpackGetNumErrors(context)};
}

// An 8-bit file as ffmpeg's WavPack encoder writes it: it stores each sample 256 below its value
// when the value is not negative, outside the range the file declares, and sums its block
// checksums over those values. ffmpeg's own decoder keeps the low byte and gets the audio back;
// libwavpack silences each such block, counting it only when the silencing call does not also
// end the block.
bool WriteFfmpeg8Bit(const std::string& path, const char* seconds, int channels,
                     std::string* error) {
  const std::string wav = path + ".wav";
  std::vector<std::string> sox = {
      "sox", "-n", "-r", "44100", "-b", "8", "-c", std::to_string(channels), wav, "synth", seconds};
  for (int c = 0; c < channels; ++c) {
    sox.push_back("sine");
    sox.push_back(std::to_string(440 + 220 * c));
  }
  const verifytest::CommandResult made = verifytest::RunCommand(sox);
  if (!made.ran || made.exitCode != 0) {
    *error = "sox: " + made.output;
    return false;
  }
  const verifytest::CommandResult encoded = verifytest::RunCommand(
      {"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", wav, "-c:a", "wavpack", path});
  if (!encoded.ran || encoded.exitCode != 0) {
    *error = "ffmpeg: " + encoded.output;
    return false;
  }
  return true;
}

struct Case {
  std::string name;
  std::string path;
  int64_t frames = 0;  // the file's length
  int blocks = 0;      // blocks the file has that fail
};

// `peerCount` is wvunpack's count, or -1 where it cannot run (under Wine).
void ExpectCountedAtEverySize(const Case& c, int peerCount) {
  SCOPED_TRACE(c.name);
  for (uint32_t frames : kReadFrames) {
    const Counted counted = DecodeWithFrames(c.path, frames);
    EXPECT_EQ(counted.errors, c.blocks) << frames << " frames a call";
    if (peerCount >= 0) {
      EXPECT_EQ(counted.errors, peerCount) << frames << " frames a call";
    }
    EXPECT_EQ(counted.decoded, static_cast<uint64_t>(c.frames)) << frames << " frames a call";
  }
}

TEST(FailedBlocks, DamagedBlocksOfOurOwnAreCountedAtEveryCallSize) {
  fixtures::TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  struct Row {
    const char* name;
    const char* kind;  // the audio of this kind of the catalogue
    Damage damage;
  };
  const Row rows[] = {
      {"stereo, wrong checksum", "int16", Damage::WrongChecksum},
      {"mono, wrong checksum", "mono16", Damage::WrongChecksum},
      {"5.1, wrong checksum", "ch6-24", Damage::WrongChecksum},
      {"float, wrong checksum", "float32", Damage::WrongChecksum},
      {"DSD, wrong checksum", "dff-stereo", Damage::WrongChecksum},
      {"hybrid with correction, wrong checksum", "hybrid", Damage::WrongChecksum},
      {"stereo, flipped byte", "int16", Damage::FlipByte},
      {"5.1, flipped byte", "ch6-24", Damage::FlipByte},
  };
  for (const Row& row : rows) {
    const fixtures::Kind* kind = fixtures::FindKind(row.kind);
    ASSERT_NE(kind, nullptr) << row.kind;
    fixtures::EncodeSpec encode = kind->encode;
    encode.damage = row.damage;
    encode.blockSamples = 4096;
    fixtures::AudioSpec audio = kind->audio;
    audio.frames = 4096 * 5 + 1000;
    fixtures::Expected e;
    std::string error;
    const std::string path = dir.path() + "/" + std::string(row.kind) + "-" +
                             std::to_string(static_cast<int>(row.damage)) + ".wv";
    ASSERT_TRUE(fixtures::WriteWavpack(path, audio, encode, &e, &error)) << row.name << error;
    int peerCount = -1;
    if (verifytest::HaveWvunpack()) {
      const verifytest::WvunpackResult peer = verifytest::RunWvunpack(path);
      ASSERT_TRUE(peer.ran);
      peerCount = peer.failedBlocks;
    }
    ExpectCountedAtEverySize({row.name, path, e.decodedSamples, e.failedBlocks}, peerCount);
  }
}

TEST(FailedBlocks, Ffmpeg8BitBlocksAreCountedAtEveryCallSize) {
  for (const char* tool : {"wvunpack", "sox", "ffmpeg"})
    if (!verifytest::HaveCommand(tool)) GTEST_SKIP() << tool << " is not installed";
  fixtures::TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  for (int channels : {2, 1}) {
    const std::string path = dir.path() + "/ffmpeg-" + std::to_string(channels) + ".wv";
    std::string error;
    ASSERT_TRUE(WriteFfmpeg8Bit(path, "3", channels, &error)) << error;
    const int blocks = fixtures::AudioBlockCount(path);
    ASSERT_GE(blocks, 3) << path;
    const verifytest::WvunpackResult peer = verifytest::RunWvunpack(path);
    ASSERT_TRUE(peer.ran);
    EXPECT_NE(peer.exitCode, 0) << peer.output;
    ExpectCountedAtEverySize(
        {"ffmpeg 8-bit, " + std::to_string(channels) + " channels", path, 44100 * 3, blocks},
        peer.failedBlocks);
  }
}

TEST(FailedBlocks, AFileOfOneFfmpeg8BitBlockIsCounted) {
  // wvunpack reads this whole block in one call and so reports nothing wrong with a file that
  // decodes to silence; the worker counts it at every call size.
  for (const char* tool : {"sox", "ffmpeg"})
    if (!verifytest::HaveCommand(tool)) GTEST_SKIP() << tool << " is not installed";
  fixtures::TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string path = dir.path() + "/ffmpeg-short.wv";
  std::string error;
  ASSERT_TRUE(WriteFfmpeg8Bit(path, "0.05", 2, &error)) << error;
  ASSERT_EQ(fixtures::AudioBlockCount(path), 1);
  for (uint32_t frames : kReadFrames) {
    const Counted counted = DecodeWithFrames(path, frames);
    EXPECT_EQ(counted.errors, 1) << frames << " frames a call";
    EXPECT_EQ(counted.decoded, 2205u) << frames << " frames a call";
  }
}

}  // namespace
