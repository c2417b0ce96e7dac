#include "verify/PieceReader.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/BufferMemory.h"

namespace {

// A small file's buffer is a multiple of this, and one byte larger than the file at least, so
// that the read that takes the file also finds its end.
constexpr uint64_t kBufferStep = 4096;

// Where the library starts to read a file from the disk or goes after a seek, the first piece is
// this small, so that decoding starts soon and the rest of the piece is read meanwhile.
constexpr size_t kFirstPiece = size_t{1} << 20;

// A cached file is copied in pieces this small, so that each is still in the processor's cache
// when the library decodes it; there is no disk to spare seeks.
constexpr size_t kCachedPiece = 256 * 1024;

// Buffers up to this size come from the heap as they are; larger ones are kept for reuse.
constexpr size_t kSmallBuffer = 256 * 1024;

// One head per disk: while one piece of a disk is read, no other piece of it is. A reader whose
// next piece is read in the background holds its disk's turn until that read is over, which a
// thread waiting for the turn finds out by itself (the reader's own thread may be decoding, or
// waiting for another disk).
class DiskTurns {
 public:
  static DiskTurns& Shared() {
    static DiskTurns turns;
    return turns;
  }
  // Waits for the disk's turn.
  void Take(uint64_t volume, PieceReader* reader) {
    std::unique_lock<std::mutex> hold(lock_);
    Turn& turn = turns_[volume % kDisks];
    while (!Free(turn)) {
      if (turn.background) {
        changed_.wait_for(hold, std::chrono::milliseconds(1));
      } else {
        changed_.wait(hold);
      }
    }
    turn = {reader, false};
  }
  // Takes the disk's turn for a background read when no one has it.
  bool TryTake(uint64_t volume, PieceReader* reader) {
    std::lock_guard<std::mutex> hold(lock_);
    Turn& turn = turns_[volume % kDisks];
    if (!Free(turn)) return false;
    turn = {reader, true};
    return true;
  }
  // Gives the turn back, if the reader still has it.
  void Give(uint64_t volume, PieceReader* reader) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      Turn& turn = turns_[volume % kDisks];
      if (turn.reader != reader) return;
      turn = {};
    }
    changed_.notify_all();
  }

 private:
  static constexpr size_t kDisks = 8;
  struct Turn {
    PieceReader* reader = nullptr;
    bool background = false;
  };
  static bool Free(const Turn& turn) {
    return turn.reader == nullptr || (turn.background && turn.reader->BackgroundOver());
  }
  std::mutex lock_;
  std::condition_variable changed_;
  Turn turns_[kDisks];
};

// The large buffers of closed files, kept for the next ones: the system hands a new buffer over
// page by page as it is first filled, which costs more than filling it. Four slots hold sixteen
// buffers at most (a file and its correction file, each with its next piece).
class SpareBuffers {
 public:
  static SpareBuffers& Shared() {
    static SpareBuffers spares;
    return spares;
  }
  // A buffer of `size` bytes, or null when no memory could be had.
  PieceReader::Bytes Take(size_t size) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      for (auto it = kept_.begin(); it != kept_.end(); ++it) {
        if (it->second == size) {
          PieceReader::Bytes buffer = std::move(it->first);
          kept_.erase(it);
          return buffer;
        }
      }
    }
    return PieceReader::Bytes(AllocateBuffer(size));
  }
  void Give(PieceReader::Bytes buffer, size_t size) {
    if (!buffer) return;
    std::lock_guard<std::mutex> hold(lock_);
    if (kept_.size() < kMost) kept_.emplace_back(std::move(buffer), size);
  }

 private:
  static constexpr size_t kMost = 16;
  std::mutex lock_;
  std::vector<std::pair<PieceReader::Bytes, size_t>> kept_;
};

}  // namespace

PieceReader::PieceReader(PieceSource& source, int64_t size, size_t pieceBytes)
    : source_(source), volume_(source.Volume()) {
  const uint64_t whole =
      (static_cast<uint64_t>(std::max<int64_t>(size, 0)) / kBufferStep + 1) * kBufferStep;
  capacity_ = static_cast<size_t>(std::min<uint64_t>(std::max<size_t>(pieceBytes, 1), whole));
  // A large buffer is a whole piece, whatever the file's size, so that it fits the next file.
  bufferSize_ = capacity_ <= kSmallBuffer ? capacity_ : std::max(capacity_, pieceBytes);
  buffer_ = bufferSize_ <= kSmallBuffer ? Bytes(AllocateBuffer(bufferSize_))
                                        : SpareBuffers::Shared().Take(bufferSize_);
  // What someone else may still want stays cached; what only this check brought in is let go of.
  // A small file is read whole and kept: asking the system what it holds costs more than its
  // few pages are worth (and a file linked under several names would be read again each time).
  const bool small = size < static_cast<int64_t>(pieceBytes / 8);
  cached_ = !small && source_.CachedShare() >= 0.5;
  keepCached_ = small || cached_;
  // A cached file is copied as fast as it is asked for: reading ahead would only push the piece
  // being decoded out of the processor's cache.
  background_ = !keepCached_;
}

PieceReader::~PieceReader() {
  DropNext();
  ReleaseHeld();
  if (bufferSize_ > kSmallBuffer) {
    SpareBuffers::Shared().Give(std::move(buffer_), bufferSize_);
    SpareBuffers::Shared().Give(std::move(next_), bufferSize_);
  }
}

size_t PieceReader::Read(void* data, size_t count, std::u16string& failure) {
  if (!buffer_) {
    DiskTurns::Shared().Take(volume_, this);
    const size_t n = source_.ReadAt(position_, data, count, failure);
    DiskTurns::Shared().Give(volume_, this);
    position_ += static_cast<int64_t>(n);
    return n;
  }
  auto* out = static_cast<uint8_t*>(data);
  size_t done = 0;
  while (done < count) {
    const int64_t end = start_ + static_cast<int64_t>(held_);
    if (position_ >= start_ && position_ < end) {
      const size_t n = std::min(count - done, static_cast<size_t>(end - position_));
      std::memcpy(out + done, buffer_.get() + (position_ - start_), n);
      done += n;
      position_ += static_cast<int64_t>(n);
    } else if (position_ == end && failureAtEnd_) {
      // Handed out once; reading on tries the system again, as an unbuffered read would.
      failure = std::move(*failureAtEnd_);
      failureAtEnd_.reset();
      break;
    } else if (!Fill(failure)) {
      break;
    }
  }
  ReadAhead();
  return done;
}

bool PieceReader::Seek(int64_t position) {
  if (position < 0) return false;
  position_ = position;
  return true;
}

bool PieceReader::Unread() {
  if (position_ <= 0) return false;
  --position_;
  return true;
}

bool PieceReader::BackgroundOver() {
  std::unique_lock<std::mutex> hold(nextLock_, std::try_to_lock);
  // Held: its own thread is starting the read or waiting for it to end.
  return hold.owns_lock() && source_.ReadOver();
}

bool PieceReader::Fill(std::u16string& failure) {
  failureAtEnd_.reset();
  std::u16string failed;
  size_t got = 0;
  sequential_ = held_ > 0 && held_ == asked_ && position_ == start_ + static_cast<int64_t>(held_);
  ReleaseHeld();
  if (nextStart_ >= 0 && nextStart_ == position_) {
    got = FinishNext(failed);
    asked_ = capacity_;
    std::swap(buffer_, next_);
    start_ = nextStart_;
    nextStart_ = -1;
  } else {
    // Read ahead for nothing, if at all: the library went elsewhere.
    DropNext();
    start_ = position_;
    asked_ = cached_       ? std::min(capacity_, kCachedPiece)
             : sequential_ ? capacity_
                           : std::min(capacity_, kFirstPiece);
    DiskTurns::Shared().Take(volume_, this);
    got = source_.ReadAt(start_, buffer_.get(), asked_, failed);
    DiskTurns::Shared().Give(volume_, this);
  }
  held_ = got;
  if (failed.empty()) return held_ > 0;
  if (held_ == 0) {
    failure = std::move(failed);
    return false;
  }
  failureAtEnd_ = std::move(failed);
  return true;
}

void PieceReader::ReadAhead() {
  // Only a piece read whole has more after it.
  if (!background_ || nextStart_ >= 0 || held_ < asked_ || failureAtEnd_) return;
  const int64_t end = start_ + static_cast<int64_t>(held_);
  if (position_ >= end) return;
  if (!sequential_ && position_ < start_ + static_cast<int64_t>(held_ / 2)) return;
  if (!next_) {
    next_ = SpareBuffers::Shared().Take(bufferSize_);
    if (!next_) {
      background_ = false;
      return;
    }
  }
  std::lock_guard<std::mutex> hold(nextLock_);
  // The disk is busy with another piece: the next read of the library tries again.
  if (!DiskTurns::Shared().TryTake(volume_, this)) return;
  if (source_.StartReadAt(end, next_.get(), capacity_)) {
    nextStart_ = end;
  } else {
    background_ = false;
    DiskTurns::Shared().Give(volume_, this);
  }
}

size_t PieceReader::FinishNext(std::u16string& failed) {
  size_t got = 0;
  {
    std::lock_guard<std::mutex> hold(nextLock_);
    got = source_.FinishRead(failed);
  }
  DiskTurns::Shared().Give(volume_, this);
  return got;
}

void PieceReader::DropNext() {
  if (nextStart_ < 0) return;
  std::u16string ignored;
  const size_t unused = FinishNext(ignored);
  if (unused > 0 && !keepCached_) source_.Release(nextStart_, static_cast<int64_t>(unused));
  nextStart_ = -1;
}

void PieceReader::ReleaseHeld() {
  if (held_ > 0 && !keepCached_) source_.Release(start_, static_cast<int64_t>(held_));
  held_ = 0;
}
