#include "platform/BackgroundRead.h"

#include <liburing.h>

#include <cerrno>
#include <optional>

#include "platform/FileStream.h"
#include "platform/linux/ErrorText.h"

namespace {

// A read through a ring of its own: the kernel carries it out while the caller decodes.
class RingRead final : public BackgroundRead {
 public:
  explicit RingRead(std::FILE* file) : file_(file), ok_(::io_uring_queue_init(1, &ring_, 0) == 0) {}
  ~RingRead() override {
    if (!ok_) return;
    if (busy_) {
      std::u16string ignored;
      Finish(ignored);
    }
    ::io_uring_queue_exit(&ring_);
  }
  bool Ok() const { return ok_; }

  bool Start(int64_t offset, void* data, size_t count) override {
    if (busy_ || offset < 0) return false;
    io_uring_sqe* entry = ::io_uring_get_sqe(&ring_);
    if (entry == nullptr) return false;
    ::io_uring_prep_read(entry, ::fileno(file_), data, static_cast<unsigned>(count),
                         static_cast<uint64_t>(offset));
    if (::io_uring_submit(&ring_) != 1) return false;
    busy_ = true;
    result_.reset();
    offset_ = offset;
    data_ = static_cast<char*>(data);
    count_ = count;
    return true;
  }

  bool Over() override {
    if (!busy_ || result_) return true;
    io_uring_cqe* done = nullptr;
    if (::io_uring_peek_cqe(&ring_, &done) != 0) return false;
    Take(done);
    return true;
  }

  size_t Finish(std::u16string& failure) override {
    if (!busy_) return 0;
    busy_ = false;
    // When the ring cannot tell how the read went, it is made again below.
    int result = -EAGAIN;
    for (;;) {
      if (result_) {
        result = *result_;
        break;
      }
      io_uring_cqe* done = nullptr;
      const int waited = ::io_uring_wait_cqe(&ring_, &done);
      if (waited == 0) {
        Take(done);
      } else if (waited != -EINTR) {
        break;
      }
    }
    if (result < 0 && result != -EINTR && result != -EAGAIN) {
      failure = ErrorText(-result);
      return 0;
    }
    // A read cut short before the end goes on as a plain read would.
    size_t got = result > 0 ? static_cast<size_t>(result) : 0;
    if (result != 0 && got < count_) {
      got += ReadStreamAt(file_, offset_ + static_cast<int64_t>(got), data_ + got, count_ - got,
                          failure);
    }
    return got;
  }

 private:
  void Take(io_uring_cqe* done) {
    result_ = done->res;
    ::io_uring_cqe_seen(&ring_, done);
  }

  std::FILE* file_;
  io_uring ring_{};
  bool ok_;
  bool busy_ = false;
  std::optional<int> result_;
  int64_t offset_ = 0;
  char* data_ = nullptr;
  size_t count_ = 0;
};

}  // namespace

std::unique_ptr<BackgroundRead> OpenBackgroundRead(std::FILE* file) {
  auto read = std::make_unique<RingRead>(file);
  // Kernels without the ring, or where it is turned off, read while the caller waits.
  if (!read->Ok()) return nullptr;
  return read;
}
