#include "verify/PieceReader.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/BufferMemory.h"

namespace {

// A small file's buffer is a multiple of this, and one byte larger than the file at least, so
// that the read that takes the file also finds its end.
constexpr uint64_t kBufferStep = 4096;

// Buffers up to this size come from the heap as they are; larger ones are kept for reuse.
constexpr size_t kSmallBuffer = 256 * 1024;

// One head per disk: while one piece is read, no other piece of the same disk is.
std::mutex& DiskLock(uint64_t volume) {
  static std::mutex locks[8];
  return locks[volume % 8];
}

// The large buffers of closed files, kept for the next ones: the system hands a new buffer over
// page by page as it is first filled, which costs more than filling it. Four slots hold eight
// buffers at most (a file and its correction file each).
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
    std::lock_guard<std::mutex> hold(lock_);
    if (kept_.size() < kMost) kept_.emplace_back(std::move(buffer), size);
  }

 private:
  static constexpr size_t kMost = 8;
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
  keepCached_ = size <= 0 || source_.CachedShare() >= 0.5;
}

PieceReader::~PieceReader() {
  ReleaseHeld();
  if (buffer_ && bufferSize_ > kSmallBuffer)
    SpareBuffers::Shared().Give(std::move(buffer_), bufferSize_);
}

size_t PieceReader::Read(void* data, size_t count, std::u16string& failure) {
  if (!buffer_) {
    std::lock_guard<std::mutex> hold(DiskLock(volume_));
    const size_t n = source_.ReadAt(position_, data, count, failure);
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

bool PieceReader::Fill(std::u16string& failure) {
  ReleaseHeld();
  failureAtEnd_.reset();
  start_ = position_;
  std::u16string failed;
  {
    std::lock_guard<std::mutex> hold(DiskLock(volume_));
    held_ = source_.ReadAt(start_, buffer_.get(), capacity_, failed);
  }
  if (failed.empty()) return held_ > 0;
  if (held_ == 0) {
    failure = std::move(failed);
    return false;
  }
  failureAtEnd_ = std::move(failed);
  return true;
}

void PieceReader::ReleaseHeld() {
  if (held_ > 0 && !keepCached_) source_.Release(start_, static_cast<int64_t>(held_));
  held_ = 0;
}
