#include <gtest/gtest.h>
#include <wavpack/wavpack.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fixtures/Fixtures.h"
#include "verify/Harness.h"
#include "verify/Wvunpack.h"

namespace {

using fixtures::Expected;
using fixtures::Hex;
using verifytest::Observed;
using verifytest::WorkerThread;

// The verdict as the check run forms it from the inputs.
bool JudgedBad(const Observed& o) {
  const bool countKnown = o.headerSamples != -1;
  const bool md5Bad = o.md5Check && (!o.md5Readable || std::memcmp(o.computed, o.stored, 16) != 0);
  return (countKnown && static_cast<int64_t>(o.decodedSamples) != o.headerSamples) ||
         o.errors != 0 || md5Bad || o.reads.start.firstIndex != 0;
}

void ExpectInputs(const std::string& name, const Expected& e, const Observed& o) {
  SCOPED_TRACE(name);
  ASSERT_TRUE(o.opened) << o.openError;
  ASSERT_TRUE(o.finished);
  EXPECT_EQ(o.md5Check, e.md5Check);
  EXPECT_EQ(o.headerSamples, e.headerSamples);
  EXPECT_EQ(o.decodedSamples, static_cast<uint64_t>(e.decodedSamples));
  EXPECT_EQ(o.errors != 0, e.blockErrors) << o.errors << " errors";
  EXPECT_EQ(o.reads.start.firstIndex, static_cast<uint64_t>(e.missingAtStart));
  EXPECT_EQ(o.reads.start.indexDamaged, e.startIndexDamaged);
  if (e.md5Check) {
    EXPECT_EQ(o.md5Readable, e.md5Readable);
    if (e.md5Readable) {
      EXPECT_EQ(Hex(o.stored), Hex(e.storedDigest));
    }
    if (e.digestMatches) {
      EXPECT_EQ(Hex(o.computed), Hex(e.sourceDigest));
    }
    if (o.md5Readable) {
      EXPECT_EQ(std::memcmp(o.computed, o.stored, 16) == 0, e.digestMatches);
    }
  }
  EXPECT_EQ(JudgedBad(o), e.bad);
}

// Every kind of the catalogue is written once for the whole suite.
class DecodeWorkerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new fixtures::TempDir;
    written_ = new std::map<std::string, Expected>;
    ASSERT_FALSE(dir_->path().empty());
    for (const fixtures::Kind& kind : fixtures::StandardKinds()) {
      std::string error;
      ASSERT_TRUE(fixtures::WriteKind(kind, dir_->path(), &(*written_)[kind.name], &error))
          << kind.name << ": " << error;
    }
  }
  static void TearDownTestSuite() {
    delete written_;
    delete dir_;
    written_ = nullptr;
    dir_ = nullptr;
  }
  void SetUp() override { ASSERT_EQ(written_->size(), fixtures::StandardKinds().size()); }
  static std::string Dir() { return dir_->path(); }
  static const Expected& Written(const std::string& kind) { return written_->at(kind); }

  static fixtures::TempDir* dir_;
  static std::map<std::string, Expected>* written_;
};
fixtures::TempDir* DecodeWorkerTest::dir_ = nullptr;
std::map<std::string, Expected>* DecodeWorkerTest::written_ = nullptr;

TEST_F(DecodeWorkerTest, EveryFixtureKindGivesItsVerdictInputs) {
  // One worker thread serves every file in turn, as a slot does in a run.
  WorkerThread worker;
  for (const fixtures::Kind& kind : fixtures::StandardKinds()) {
    const Expected& e = Written(kind.name);
    ExpectInputs(kind.name, e, worker.Check(e.path));
  }
}

TEST_F(DecodeWorkerTest, SourceKindsWithAFlippedByteAreBad) {
  // Damage in a file from any source must still show: a failed block and a digest that differs.
  WorkerThread worker;
  for (const fixtures::Kind& kind : fixtures::StandardKinds()) {
    if (kind.audio.qmode == 0 && kind.name != std::string("int8")) continue;
    fixtures::EncodeSpec encode = kind.encode;
    encode.damage = fixtures::Damage::FlipByte;
    if (encode.blockSamples == 0) encode.blockSamples = 1024;
    Expected e;
    std::string error;
    const std::string path = Dir() + "/flipped-" + kind.name + ".wv";
    ASSERT_TRUE(fixtures::WriteWavpack(path, kind.audio, encode, &e, &error))
        << kind.name << ": " << error;
    ASSERT_TRUE(e.bad);
    const Observed o = worker.Check(path);
    ExpectInputs(std::string("flipped ") + kind.name, e, o);
    EXPECT_GT(o.errors, 0) << kind.name;
    EXPECT_NE(Hex(o.computed), Hex(o.stored)) << kind.name;
  }
}

TEST_F(DecodeWorkerTest, DigestsAgreeWithWvunpack) {
  if (!verifytest::HaveWvunpack()) GTEST_SKIP() << "wvunpack is not installed";
  WorkerThread worker;
  for (const fixtures::Kind& kind : fixtures::StandardKinds()) {
    SCOPED_TRACE(kind.name);
    const Expected& e = Written(kind.name);
    const Observed o = worker.Check(e.path);
    if (!o.md5Check) continue;  // lossy: nothing of ours to compare
    const verifytest::WvunpackResult peer = verifytest::RunWvunpack(e.path);
    ASSERT_TRUE(peer.ran);
    // Whatever wvunpack makes of the audio, we make of it too, damaged or not; except where the
    // library silences a part of a failed block whose size depends on the decode calls.
    if (!e.audioFollowsReads) {
      EXPECT_EQ(Hex(o.computed), peer.unpacked) << peer.output;
    }
    EXPECT_EQ(o.errors, peer.failedBlocks) << peer.output;
    if (o.md5Readable) {
      EXPECT_EQ(Hex(o.stored), peer.original) << peer.output;
    }
    // And it passes exactly the files we pass.
    EXPECT_EQ(peer.exitCode == 0, !JudgedBad(o)) << peer.output;
  }
}

TEST_F(DecodeWorkerTest, StopRequestEndsTheFileAfterOneCall) {
  // With the stop already requested, exactly one decode call is made (the first, which asks for
  // one frame) and the slot is Finished.
  for (int channels : {1, 2, 6}) {
    SCOPED_TRACE(channels);
    fixtures::AudioSpec audio;
    audio.bitsPerSample = 8;
    audio.channels = channels;
    audio.frames = DecodeChunkFrames(channels) * 2 + 100;
    Expected e;
    std::string error;
    const std::string path = Dir() + "/long-" + std::to_string(channels) + ".wv";
    ASSERT_TRUE(fixtures::WriteWavpack(path, audio, {}, &e, &error)) << error;
    char openError[256];
    WavpackContext* context = OpenForCheck(DecodeBytes(path), openError);
    ASSERT_NE(context, nullptr) << openError;
    auto slot = std::make_unique<WorkerSlot>();
    slot->wavpack = CheckedFile(context);
    slot->state.store(Running);
    DecodeBuffers buffers;
    ASSERT_TRUE(buffers.Ok());
    const std::atomic<bool> stop{true};
    DecodeSlotFile(*slot, buffers, stop);
    EXPECT_EQ(slot->state.load(), Finished);
    EXPECT_EQ(slot->samplesDecoded.load(), BlockReads(DecodeChunkFrames(channels)).Next());
  }
}

TEST_F(DecodeWorkerTest, StopRequestMidFileEndsTheThreadWithTheSlotFinished) {
  fixtures::AudioSpec audio;
  audio.bitsPerSample = 8;
  audio.channels = 1;
  audio.frames = DecodeChunkFrames(1) * 24;
  fixtures::EncodeSpec encode;
  encode.blockSamples = 20000;
  Expected e;
  std::string error;
  const std::string path = Dir() + "/very-long.wv";
  ASSERT_TRUE(fixtures::WriteWavpack(path, audio, encode, &e, &error)) << error;
  char openError[256];
  WavpackContext* context = OpenForCheck(DecodeBytes(path), openError);
  ASSERT_NE(context, nullptr) << openError;

  WorkerThread worker;
  worker.Start(CheckedFile(context));
  while (worker.slot().samplesDecoded.load() == 0 && worker.slot().state.load() != Finished)
    std::this_thread::yield();
  worker.Stop();  // returns only once the thread has ended
  EXPECT_EQ(worker.slot().state.load(std::memory_order_acquire), Finished);
  const uint64_t decoded = worker.slot().samplesDecoded.load();
  EXPECT_GT(decoded, 0u);
  EXPECT_LE(decoded, audio.frames);
  // Whole calls only: the stop is looked at between calls, which end where the plan says.
  std::set<uint64_t> callEnds;
  BlockReads plan(DecodeChunkFrames(1));
  ASSERT_EQ(fixtures::AudioBlockCount(path), static_cast<int>((audio.frames + 19999) / 20000));
  for (uint64_t at = 0; at < audio.frames;) {
    const uint64_t blockStart = at / 20000 * 20000;
    const auto blockFrames =
        static_cast<uint32_t>(std::min<uint64_t>(20000, audio.frames - blockStart));
    const uint32_t n = plan.Next();  // never past a block's end, so never past the file's
    at += n;
    plan.Decoded(n, blockFrames);
    callEnds.insert(at);
  }
  EXPECT_EQ(callEnds.count(decoded), 1u) << decoded;
}

TEST_F(DecodeWorkerTest, StopRequestWhileIdleEndsTheThreadAtOnce) {
  WorkerThread worker;
  worker.Stop();
  EXPECT_EQ(worker.slot().state.load(), Idle);
  EXPECT_EQ(worker.slot().samplesDecoded.load(), 0u);
}

TEST_F(DecodeWorkerTest, FirstDecodeCallReturningZeroHashesNothing) {
  // A context already decoded to its end gives 0 on the worker's first call.
  const char* kinds[] = {"int16", "dsf-stereo", "caf-5.1-reordered"};
  WorkerThread worker;
  for (const char* name : kinds) {
    SCOPED_TRACE(name);
    const Expected& e = Written(name);
    char openError[256];
    WavpackContext* context = OpenForCheck(DecodeBytes(e.path), openError);
    ASSERT_NE(context, nullptr) << openError;
    std::vector<int32_t> sink(4096 * static_cast<size_t>(WavpackGetNumChannels(context)));
    while (WavpackUnpackSamples(context, sink.data(), 4096) != 0) {
    }
    worker.Start(CheckedFile(context));
    ASSERT_TRUE(worker.WaitFinished());
    Observed o;
    worker.Collect(o);
    EXPECT_EQ(o.decodedSamples, 0u);
    ASSERT_TRUE(o.md5Check);
    EXPECT_EQ(Hex(o.computed), "d41d8cd98f00b204e9800998ecf8427e");  // MD5 of no bytes
    worker.slot().wavpack.Close();
    worker.slot().state.store(Idle, std::memory_order_release);
  }
}

TEST_F(DecodeWorkerTest, UnhashedFilesAreStillDecodedCompletely) {
  WorkerThread worker;
  for (const char* name : {"no-md5", "hybrid-no-wvc"}) {
    SCOPED_TRACE(name);
    const Expected& e = Written(name);
    // The slot is Idle, so its digest state is ours to mark: the worker must leave it alone.
    worker.slot().md5.Reset();
    worker.slot().md5.Update("mark", 4);
    const Observed o = worker.Check(e.path);
    EXPECT_FALSE(o.md5Check);
    EXPECT_EQ(o.decodedSamples, static_cast<uint64_t>(e.decodedSamples));
    uint8_t digest[16];
    worker.slot().md5.Finish(digest);
    EXPECT_EQ(Hex(digest), "ea82410c7a9991816b5eeeebe195e20a");  // MD5 of "mark" alone
  }
}

TEST_F(DecodeWorkerTest, DamagedStartsGiveTheirInputs) {
  // Each start, with and without a stored digest and with an unknown length: where the audio
  // begins, what the library makes of the rest, and a digest compared whenever one is stored.
  struct Variant {
    const char* name;
    bool storeMd5;
    bool unknownLength;
  };
  const Variant variants[] = {
      {"md5", true, false}, {"no-md5", false, false}, {"no-md5-unknown-length", false, true}};
  const std::pair<fixtures::Damage, const char*> damages[] = {
      {fixtures::Damage::ZeroHeader, "zeroed-header"},
      {fixtures::Damage::DropFirstBlock, "dropped-first-block"},
      {fixtures::Damage::ForeignFirstBlock, "foreign-first-block"},
      {fixtures::Damage::DamagedFirstIndex, "damaged-first-index"}};
  WorkerThread worker;
  for (const auto& [damage, damageName] : damages) {
    for (const Variant& v : variants) {
      const std::string name = std::string(damageName) + "-" + v.name;
      fixtures::AudioSpec audio;
      audio.frames = 4096 * 5 + 1000;
      fixtures::EncodeSpec encode;
      encode.blockSamples = 4096;
      encode.damage = damage;
      encode.storeMd5 = v.storeMd5;
      encode.unknownLength = v.unknownLength;
      Expected e;
      std::string error;
      const std::string path = Dir() + "/" + name + ".wv";
      ASSERT_TRUE(fixtures::WriteWavpack(path, audio, encode, &e, &error)) << name << ": " << error;
      const Observed o = worker.Check(path);
      ExpectInputs(name, e, o);
      if (v.storeMd5) {
        // Hashed although the announcement went with the first block.
        EXPECT_TRUE(worker.slot().hashed) << name;
        EXPECT_FALSE(worker.slot().digestUnhashed) << name;
      }
      if (!verifytest::HaveWvunpack()) continue;
      const verifytest::WvunpackResult peer = verifytest::RunWvunpack(path);
      ASSERT_TRUE(peer.ran);
      if (o.md5Check) {
        EXPECT_EQ(Hex(o.computed), peer.unpacked) << name << peer.output;
      }
      // Whatever the peer fails is bad here too.
      if (peer.exitCode != 0) {
        EXPECT_TRUE(JudgedBad(o)) << name << peer.output;
      }
    }
  }
}

TEST_F(DecodeWorkerTest, ADigestAnnouncedNowhereIsFlaggedAndHashedWhenAsked) {
  // An encoder may store a digest at the end without announcing it in the first block: the
  // worker learns of it only when the decode is over, and says so; asked to, it hashes anyway.
  for (const bool wrong : {false, true}) {
    SCOPED_TRACE(wrong ? "wrong digest" : "right digest");
    fixtures::EncodeSpec encode;
    encode.announceMd5 = false;
    encode.wrongMd5 = wrong;
    Expected e;
    std::string error;
    const std::string path = Dir() + "/unannounced-" + std::to_string(wrong) + ".wv";
    ASSERT_TRUE(fixtures::WriteWavpack(path, fixtures::AudioSpec{}, encode, &e, &error)) << error;
    WorkerThread worker;
    Observed o = worker.Check(path);
    EXPECT_TRUE(o.md5Check);
    EXPECT_FALSE(worker.slot().hashed);
    EXPECT_TRUE(worker.slot().digestUnhashed);

    worker.slot().hashAnyway = true;
    o = worker.Check(path);
    EXPECT_TRUE(worker.slot().hashed);
    EXPECT_FALSE(worker.slot().digestUnhashed);
    ASSERT_TRUE(o.md5Readable);
    EXPECT_EQ(Hex(o.computed), Hex(e.sourceDigest));
    EXPECT_EQ(Hex(o.stored) == Hex(o.computed), !wrong);
  }
}

}  // namespace
