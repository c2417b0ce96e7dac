// The piece logic of the reader the library reads checked files through: bytes, seeks, ends,
// failures and what the system is told, against a file held in memory.
#include "verify/PieceReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// A file in memory that records what is asked of it. Bytes from `failAt` on cannot be read:
// a read reaching them returns those before and the failure.
class MemoryFile final : public PieceSource {
 public:
  explicit MemoryFile(std::string content, uint64_t volume = 1)
      : content(std::move(content)), volume(volume) {}

  size_t ReadAt(int64_t offset, void* data, size_t count, std::u16string& failure) override {
    reads.emplace_back(offset, count);
    const auto size = static_cast<int64_t>(content.size());
    const int64_t end = failAt ? std::min(*failAt, size) : size;
    size_t n = offset < end ? static_cast<size_t>(std::min<int64_t>(end - offset, count)) : 0;
    if (failAt && offset + static_cast<int64_t>(count) > *failAt && *failAt < size) {
      failure = u"input/output error";
    }
    std::copy_n(content.data() + (n ? offset : 0), n, static_cast<char*>(data));
    return n;
  }
  // In the background, the read is made at once; it is over when `holdBackground` is false.
  bool StartReadAt(int64_t offset, void* data, size_t count) override {
    if (!background) return false;
    backgroundReads.emplace_back(offset, count);
    pending = ReadAt(offset, data, count, pendingFailure);
    return true;
  }
  bool ReadOver() override { return !holdBackground; }
  size_t FinishRead(std::u16string& failure) override {
    while (holdBackground) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ++finished;
    if (!pendingFailure.empty()) failure = std::move(pendingFailure);
    pendingFailure.clear();
    return std::exchange(pending, 0);
  }
  double CachedShare() override {
    ++probes;
    return cached;
  }
  void Release(int64_t offset, int64_t length) override { released.emplace_back(offset, length); }
  uint64_t Volume() override { return volume; }

  std::string content;
  uint64_t volume;
  bool background = false;  // reads the next piece in the background
  std::atomic<bool> holdBackground{false};
  int finished = 0;  // background reads waited for
  int probes = 0;    // times asked what the system's cache holds
  std::vector<std::pair<int64_t, size_t>> backgroundReads;
  size_t pending = 0;
  std::u16string pendingFailure;
  std::optional<int64_t> failAt;
  double cached = 0;                                  // the share of the file in the system's cache
  std::vector<std::pair<int64_t, size_t>> reads;      // offset, count asked
  std::vector<std::pair<int64_t, int64_t>> released;  // offset, length
};

// Bytes whose value tells their offset apart over a few pieces.
std::string Numbered(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  return bytes;
}

// Reads the reader to its end in calls of `step` bytes; each call's failure is appended.
std::string ReadToEnd(PieceReader& reader, size_t step, std::u16string* failures = nullptr) {
  std::string got;
  std::string chunk(step, '\0');
  for (;;) {
    std::u16string failure;
    const size_t n = reader.Read(chunk.data(), step, failure);
    got.append(chunk, 0, n);
    if (failures) *failures += failure;
    if (n < step) return got;
  }
}

TEST(PieceReader, EveryByteComesOnceInOrderAcrossPieces) {
  constexpr size_t kPiece = 64;
  const struct {
    size_t size;
    size_t step;       // bytes the library asks for at a time
    size_t fillReads;  // reads that bring bytes
  } rows[] = {
      {0, 1, 0},            // an empty file
      {1, 1, 1},            // one byte
      {63, 7, 1},           // smaller than a piece: one read
      {64, 64, 1},          // exactly one piece
      {65, 64, 2},          // one byte more
      {64 * 3 + 5, 1, 4},   // byte by byte over several pieces
      {64 * 3 + 5, 63, 4},  // steps that straddle piece ends
      {64 * 3 + 5, 65, 4},  // steps larger than a piece
      {64 * 3, 1000, 3},    // one step for the whole file
  };
  for (const bool background : {false, true}) {
    for (const auto& row : rows) {
      SCOPED_TRACE("size " + std::to_string(row.size) + ", step " + std::to_string(row.step) +
                   (background ? ", next piece read in the background" : ""));
      MemoryFile file(Numbered(row.size));
      file.background = background;
      PieceReader reader(file, static_cast<int64_t>(row.size), kPiece);
      std::u16string failures;
      EXPECT_EQ(ReadToEnd(reader, row.step, &failures), file.content);
      EXPECT_EQ(failures, u"");
      EXPECT_EQ(reader.Position(), static_cast<int64_t>(row.size));
      // One read of a whole piece per piece, each where the last ended; then one at the end.
      ASSERT_EQ(file.reads.size(), row.fillReads + 1);
      for (size_t i = 0; i < file.reads.size(); ++i) {
        EXPECT_EQ(file.reads[i].first, static_cast<int64_t>(std::min(i * kPiece, row.size)));
        EXPECT_EQ(file.reads[i].second, kPiece);
      }
      // Small steps over several pieces leave time to read the next piece meanwhile.
      if (background && row.size > 2 * kPiece && row.step < kPiece / 2) {
        EXPECT_GE(file.backgroundReads.size(), 2u);
      }
      EXPECT_EQ(static_cast<size_t>(file.finished), file.backgroundReads.size());
    }
  }
}

TEST(PieceReader, AFirstReadIsSmallSoThatDecodingStartsSoon) {
  constexpr size_t kPiece = size_t{8} << 20;
  MemoryFile file(Numbered(3 * kPiece));
  file.background = true;
  PieceReader reader(file, static_cast<int64_t>(file.content.size()), kPiece);
  std::u16string failure;
  std::string got(4096, '\0');
  ASSERT_EQ(reader.Read(got.data(), got.size(), failure), got.size());
  ASSERT_EQ(file.reads.size(), 1u);
  EXPECT_LT(file.reads[0].second, kPiece / 4) << "the start, not a whole piece";
  EXPECT_TRUE(file.backgroundReads.empty()) << "not before the library reads on";
  EXPECT_EQ(ReadToEnd(reader, 65536), file.content.substr(4096));
  ASSERT_GE(file.backgroundReads.size(), 3u);
  // The rest follows in whole pieces, each where the one before ended.
  EXPECT_EQ(file.backgroundReads[0].first, static_cast<int64_t>(file.reads[0].second));
  for (size_t i = 1; i < file.backgroundReads.size(); ++i) {
    EXPECT_EQ(file.backgroundReads[i].second, kPiece);
    EXPECT_EQ(file.backgroundReads[i].first,
              file.backgroundReads[i - 1].first + static_cast<int64_t>(kPiece));
  }
}

TEST(PieceReader, ACachedFileIsReadInSmallPiecesAndNothingAhead) {
  // Copied as fast as it is asked for: large pieces and reading ahead would only crowd the
  // processor's cache.
  constexpr size_t kPiece = size_t{8} << 20;
  MemoryFile file(Numbered(kPiece + 5));
  file.background = true;
  file.cached = 1;
  PieceReader reader(file, static_cast<int64_t>(file.content.size()), kPiece);
  EXPECT_EQ(ReadToEnd(reader, 65536), file.content);
  EXPECT_TRUE(file.backgroundReads.empty());
  ASSERT_GT(file.reads.size(), 2u);
  for (size_t i = 0; i < file.reads.size(); ++i) {
    EXPECT_LE(file.reads[i].second, size_t{1} << 20);
    if (i > 0) {
      // Each where the one before ended; the last finds the end.
      EXPECT_EQ(file.reads[i].first,
                std::min(file.reads[i - 1].first + static_cast<int64_t>(file.reads[i - 1].second),
                         static_cast<int64_t>(file.content.size())));
    }
  }
}

TEST(PieceReader, APieceReadAheadForNothingIsWaitedForAndLetGo) {
  MemoryFile file(Numbered(1000));
  file.background = true;
  {
    PieceReader reader(file, 1000, 100);
    std::u16string failure;
    char got[60];
    ASSERT_EQ(reader.Read(got, 60, failure), 60u);
    ASSERT_EQ(file.backgroundReads.size(), 1u) << "half way through the first piece";
    EXPECT_EQ(file.backgroundReads[0].first, 100);
    // The library goes elsewhere: the piece read ahead is not what it gets.
    ASSERT_TRUE(reader.Seek(500));
    ASSERT_EQ(reader.Read(got, 4, failure), 4u);
    EXPECT_EQ(std::string(got, 4), file.content.substr(500, 4));
    EXPECT_EQ(file.finished, 1);
    EXPECT_EQ(file.reads.back(), std::make_pair(int64_t{500}, size_t{100}));
    EXPECT_NE(std::find(file.released.begin(), file.released.end(),
                        std::make_pair(int64_t{100}, int64_t{100})),
              file.released.end())
        << "dropped from the system's cache too";
    // Back to it: read again.
    ASSERT_TRUE(reader.Seek(100));
    ASSERT_EQ(reader.Read(got, 4, failure), 4u);
    EXPECT_EQ(std::string(got, 4), file.content.substr(100, 4));
    EXPECT_EQ(failure, u"");
    ASSERT_EQ(reader.Read(got, 60, failure), 60u);
    EXPECT_EQ(file.backgroundReads.size(), 2u);
  }
  EXPECT_EQ(file.finished, 2) << "closing waits for the read under way";
}

TEST(PieceReader, ASmallFileIsTakenWholeInOneRead) {
  MemoryFile file(Numbered(10000));
  PieceReader reader(file, 10000);  // the real piece size
  char byte;
  std::u16string failure;
  ASSERT_EQ(reader.Read(&byte, 1, failure), 1u);
  ASSERT_EQ(file.reads.size(), 1u);
  EXPECT_GT(file.reads[0].second, 10000u) << "asks for more, to find the end in the same read";
  EXPECT_LE(file.reads[0].second, 16384u) << "the buffer is the file's size, not a piece's";
  EXPECT_EQ(ReadToEnd(reader, 4096), file.content.substr(1));
  EXPECT_EQ(file.reads.size(), 2u) << "the second only finds the end";
}

TEST(PieceReader, SeeksInsideThePieceReadNothingOutsideReadThere) {
  constexpr size_t kPiece = 100;
  MemoryFile file(Numbered(1000));
  PieceReader reader(file, 1000, kPiece);
  std::u16string failure;
  char got[8];
  ASSERT_EQ(reader.Read(got, 8, failure), 8u);
  ASSERT_EQ(file.reads.size(), 1u);

  // Back and forth inside the piece held: no read.
  const struct {
    int64_t to;
    size_t reads;  // reads made by the end of the row
  } rows[] = {
      {3, 1},     // back inside the piece
      {96, 1},    // its last bytes
      {0, 1},     // its first
      {996, 2},   // near the end, as the library looks there for the digest
      {0, 3},     // and back to the start
      {500, 4},   // anywhere else
      {1000, 5},  // the end: nothing more to read there
  };
  for (const auto& row : rows) {
    SCOPED_TRACE("to " + std::to_string(row.to));
    ASSERT_TRUE(reader.Seek(row.to));
    EXPECT_EQ(reader.Position(), row.to);
    const size_t n = reader.Read(got, 4, failure);
    EXPECT_EQ(std::string(got, n),
              file.content.substr(static_cast<size_t>(row.to), std::min<size_t>(4, 1000 - row.to)));
    EXPECT_EQ(file.reads.size(), row.reads);
    EXPECT_EQ(file.reads.back().first, row.reads == 1 ? 0 : row.to);
  }
  EXPECT_EQ(failure, u"");

  EXPECT_FALSE(reader.Seek(-1));
  EXPECT_EQ(reader.Position(), 1000);
  ASSERT_TRUE(reader.Seek(2000));
  EXPECT_EQ(reader.Read(got, 4, failure), 0u) << "past the end is the end";
}

TEST(PieceReader, AByteStepsBackToBeReadAgain) {
  MemoryFile file("wvpk and more");
  PieceReader reader(file, 13, 4);
  std::u16string failure;
  char got[4];
  EXPECT_FALSE(reader.Unread()) << "nothing before the start";
  ASSERT_EQ(reader.Read(got, 1, failure), 1u);
  EXPECT_TRUE(reader.Unread());
  EXPECT_EQ(reader.Position(), 0);
  ASSERT_EQ(reader.Read(got, 4, failure), 4u);
  EXPECT_EQ(std::string(got, 4), "wvpk");
  EXPECT_EQ(file.reads.size(), 1u);
  // Back over the start of the piece held: read again from the file.
  ASSERT_EQ(reader.Read(got, 1, failure), 1u);
  EXPECT_TRUE(reader.Unread());
  EXPECT_TRUE(reader.Unread());
  ASSERT_EQ(reader.Read(got, 3, failure), 3u);
  EXPECT_EQ(std::string(got, 3), "k a");
  EXPECT_EQ(file.reads.back().first, 3);
}

TEST(PieceReader, AFileThatGrowsOrShrinksWhileReadIsReadAsItIsThen) {
  constexpr size_t kPiece = 16;
  for (const bool background : {false, true}) {
    SCOPED_TRACE(background ? "next piece read in the background" : "");
    {
      MemoryFile file(Numbered(40));
      file.background = background;
      PieceReader reader(file, 40, kPiece);
      std::u16string failure;
      char got[40];
      ASSERT_EQ(reader.Read(got, 20, failure), 20u);
      file.content += "appended";
      EXPECT_EQ(ReadToEnd(reader, 7), file.content.substr(20)) << "what was added is read too";
    }
    {
      MemoryFile file(Numbered(40));
      file.background = background;
      PieceReader reader(file, 40, kPiece);
      std::u16string failure;
      char got[40];
      ASSERT_EQ(reader.Read(got, 4, failure), 4u);
      file.content.resize(20);
      // The piece already read stays as it was read; what was cut off is gone.
      EXPECT_EQ(ReadToEnd(reader, 5), Numbered(40).substr(4, 12) + file.content.substr(16));
      EXPECT_EQ(reader.Position(), 20);
      file.content.resize(2);
      ASSERT_TRUE(reader.Seek(0));
      EXPECT_EQ(ReadToEnd(reader, 5), file.content.substr(0, 2)) << "read again after a seek";
    }
  }
}

TEST(PieceReader, AFailedReadPassesOnItsBytesThenTheFailureWhereItStopped) {
  constexpr size_t kPiece = 32;
  const struct {
    int64_t failAt;
    const char* where;
  } rows[] = {
      {0, "at the first byte"},
      {20, "inside the first piece"},
      {32, "where the second piece starts"},
      {45, "inside the second piece"},
      {99, "at the last byte"},
  };
  for (const bool background : {false, true}) {
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(row.where) +
                   (background ? ", next piece read in the background" : ""));
      MemoryFile file(Numbered(100));
      file.background = background;
      file.failAt = row.failAt;
      PieceReader reader(file, 100, kPiece);
      std::u16string failures;
      // In steps that end neither at the failure nor at piece ends.
      EXPECT_EQ(ReadToEnd(reader, 7, &failures), file.content.substr(0, row.failAt));
      EXPECT_EQ(failures, u"input/output error") << "once, by the read that reached it";
      EXPECT_EQ(reader.Position(), row.failAt);
      // Reading on asks the system again, and fails again.
      std::u16string again;
      char got[4];
      EXPECT_EQ(reader.Read(got, 4, again), 0u);
      EXPECT_EQ(again, u"input/output error");
    }
  }

  // A failure the library never reaches is never reported.
  MemoryFile file(Numbered(100));
  file.failAt = 50;
  PieceReader reader(file, 100, kPiece);
  std::u16string failure;
  char got[8];
  ASSERT_TRUE(reader.Seek(34));
  EXPECT_EQ(reader.Read(got, 8, failure), 8u);
  ASSERT_TRUE(reader.Seek(0));
  EXPECT_EQ(reader.Read(got, 8, failure), 8u);
  EXPECT_EQ(failure, u"");
}

TEST(PieceReader, PiecesAreLetGoOfOnceReadUnlessTheFileWasCached) {
  using Ranges = std::vector<std::pair<int64_t, int64_t>>;
  const struct {
    double cachedShare;  // when opened
    bool kept;
  } rows[] = {{0, false}, {0.4, false}, {0.5, true}, {0.99, true}, {1, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.cachedShare);
    // What is let go of: nothing when the file stays cached.
    const bool kept = row.kept;
    const auto released = [kept](Ranges ranges) { return kept ? Ranges{} : ranges; };
    MemoryFile file(Numbered(70));
    file.cached = row.cachedShare;
    {
      PieceReader reader(file, 70, 32);
      std::u16string failure;
      char got[40];
      ASSERT_EQ(reader.Read(got, 10, failure), 10u);
      EXPECT_EQ(file.released, Ranges{}) << "not while it is read";
      ASSERT_EQ(reader.Read(got, 40, failure), 40u);
      EXPECT_EQ(file.released, released({{0, 32}})) << "once the next is read";
    }
    EXPECT_EQ(file.released, released({{0, 32}, {32, 32}})) << "the last on close";

    file.released.clear();
    PieceReader reader(file, 70, 32);
    ReadToEnd(reader, 10);
    EXPECT_EQ(file.released, released({{0, 32}, {32, 32}, {64, 6}}));
  }

  // A file smaller than an eighth of a piece is read whole and kept, without asking.
  MemoryFile small(Numbered(70));
  {
    PieceReader reader(small, 70, 1024);
    EXPECT_EQ(ReadToEnd(reader, 10), small.content);
  }
  EXPECT_EQ(small.probes, 0);
  EXPECT_TRUE(small.released.empty());
}

// Stays in its read until told to go on, and counts the reads under way at once.
class SlowFile final : public PieceSource {
 public:
  SlowFile(uint64_t volume, std::atomic<int>& busy, std::atomic<int>& most)
      : volume_(volume), busy_(busy), most_(most) {}
  size_t ReadAt(int64_t, void* data, size_t count, std::u16string&) override {
    const int now = ++busy_;
    int seen = most_.load();
    while (now > seen && !most_.compare_exchange_weak(seen, now)) {
    }
    entered = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    --busy_;
    std::fill_n(static_cast<char*>(data), count, 'x');
    return count;
  }
  double CachedShare() override { return 1; }
  void Release(int64_t, int64_t) override {}
  uint64_t Volume() override { return volume_; }

  std::atomic<bool> entered{false};
  std::atomic<bool> release{false};

 private:
  uint64_t volume_;
  std::atomic<int>& busy_;
  std::atomic<int>& most_;
};

TEST(PieceReader, PiecesOfOneDiskAreReadOneAfterAnother) {
  for (const bool sameDisk : {true, false}) {
    SCOPED_TRACE(sameDisk ? "one disk" : "two disks");
    std::atomic<int> busy{0};
    std::atomic<int> most{0};
    SlowFile first(1, busy, most);
    SlowFile second(sameDisk ? 1 : 2, busy, most);
    PieceReader a(first, 1 << 20, 1024);
    PieceReader b(second, 1 << 20, 1024);
    std::thread readA([&] {
      char got[16];
      std::u16string failure;
      a.Read(got, sizeof got, failure);
    });
    while (!first.entered) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::thread readB([&] {
      char got[16];
      std::u16string failure;
      b.Read(got, sizeof got, failure);
    });
    // The second read starts only once the first is over, unless the disks differ.
    const auto limit =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(sameDisk ? 100 : 10000);
    while (!second.entered && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(second.entered.load(), !sameDisk);
    first.release = true;
    second.release = true;
    readA.join();
    readB.join();
    EXPECT_TRUE(second.entered);
    EXPECT_EQ(most.load(), sameDisk ? 1 : 2);
  }
}

TEST(PieceReader, APieceReadAheadHoldsItsDiskOnlyUntilItsReadIsOver) {
  // The reader whose next piece is read in the background is not read again meanwhile: its
  // thread may be decoding, or waiting for another disk. Another reader of the disk still goes
  // on as soon as the read is over.
  MemoryFile ahead(Numbered(1000), 1);
  ahead.background = true;
  ahead.holdBackground = true;
  PieceReader a(ahead, 1000, 100);
  std::u16string failure;
  char got[60];
  ASSERT_EQ(a.Read(got, 60, failure), 60u);
  ASSERT_EQ(ahead.backgroundReads.size(), 1u);

  std::atomic<int> busy{0};
  std::atomic<int> most{0};
  SlowFile other(1, busy, most);
  other.release = true;
  PieceReader b(other, 1 << 20, 1024);
  std::thread readB([&] {
    char bytes[16];
    std::u16string failed;
    b.Read(bytes, sizeof bytes, failed);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(other.entered) << "the disk is still reading the piece ahead";
  ahead.holdBackground = false;  // the read is over; `a` is not touched
  readB.join();
  EXPECT_TRUE(other.entered);
  EXPECT_EQ(ahead.finished, 0) << "nobody but its own reader takes its bytes";
  EXPECT_EQ(ReadToEnd(a, 60), ahead.content.substr(60));
}

}  // namespace
