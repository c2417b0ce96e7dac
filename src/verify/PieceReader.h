#pragma once
// A checked file's bytes as the library asks for them, served from a buffer of the file's own
// that large reads fill. A disk then reads long runs of one file instead of moving its head
// between the files being checked at every step of the system's readahead.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

/// Where a PieceReader's bytes come from: one file, read at offsets.
class PieceSource {
 public:
  virtual ~PieceSource() = default;
  /// Reads up to `count` bytes at `offset`. Fewer come back only at the end of the file or when
  /// reading fails; then `failure` receives the system's words for it.
  virtual size_t ReadAt(int64_t offset, void* data, size_t count, std::u16string& failure) = 0;
  /// Starts reading as ReadAt would, while the caller goes on; false (nothing started) when the
  /// source reads only while its caller waits. One such read at a time.
  virtual bool StartReadAt(int64_t, void*, size_t) { return false; }
  /// Whether the read started is over; never waits.
  virtual bool ReadOver() { return true; }
  /// Waits for the read started and gives what ReadAt would have given.
  virtual size_t FinishRead(std::u16string&) { return 0; }
  /// The share (0 to 1) of the file that the system holds in its cache.
  virtual double CachedShare() = 0;
  /// The bytes [offset, offset + length) were read and are not wanted again.
  virtual void Release(int64_t offset, int64_t length) = 0;
  /// The disk the file is on (0: unknown): pieces of one disk are read one after another.
  virtual uint64_t Volume() = 0;
};

/// The most one read of a checked file asks for: on a spinning disk a seek costs about as long
/// as reading 2 MB, so pieces of 8 MiB keep the head reading four fifths of the time.
inline constexpr size_t kPieceBytes = size_t{8} << 20;

/// Reads one file for the library. Each read the library makes is served from the buffer; a read
/// beyond it fills the buffer with the piece at the reading position in one large read, while no
/// other piece of the same disk is being read. For a file not cached when opened, the next
/// piece is read in the background (where the source can) once the library reads on through a
/// piece, so that the disk reads while the library decodes. Seeks only move the position. A read
/// that failed part-way passes on its bytes and then, where it stopped, the failure. One thread at
/// a time reads through a reader.
class PieceReader {
 public:
  /// `size`: the file's size when opened. A smaller file than a piece gets a buffer just larger
  /// than itself, so that one read takes it whole. Pieces are let go of from the system's cache
  /// once read, unless half of the file or more was cached when opened (someone reads it) or the
  /// file is smaller than an eighth of a piece.
  PieceReader(PieceSource& source, int64_t size, size_t pieceBytes = kPieceBytes);
  ~PieceReader();
  PieceReader(const PieceReader&) = delete;
  PieceReader& operator=(const PieceReader&) = delete;

  /// Copies up to `count` bytes from the position on and moves past them. Fewer come back only
  /// at the end of the file or where reading failed; then `failure` receives the system's words.
  size_t Read(void* data, size_t count, std::u16string& failure);
  /// The position of the next byte read.
  int64_t Position() const { return position_; }
  /// Moves the position; false (and no move) for a negative one.
  bool Seek(int64_t position);
  /// Steps back over the byte just read, so that it is read again; false at the file's start.
  bool Unread();

  /// For the disk's turns: whether this reader's background read is over. Called by other
  /// threads; never waits.
  bool BackgroundOver();

  struct FreeBytes {
    void operator()(uint8_t* bytes) const { std::free(bytes); }
  };
  using Bytes = std::unique_ptr<uint8_t[], FreeBytes>;

 private:
  // Fills the buffer at the position, from the next piece when it is there; false when no byte
  // came.
  bool Fill(std::u16string& failure);
  // Takes what a read into the buffer at `start_` gave: false when no byte came.
  bool Settle(size_t got, std::u16string& failed, std::u16string& failure);
  // Starts reading the piece after the one held: at once when the library came to this piece
  // from the one before, else once it is half way through it (opening a file, the library looks
  // at its start and may look at its end before it reads on).
  void ReadAhead();
  // Waits for the next piece's read, if one is under way, and gives the disk back.
  size_t FinishNext(std::u16string& failed);
  // Waits for a piece read ahead that is not wanted, and lets it go from the system's cache.
  void DropNext();
  // Lets go of the piece held from the system's cache, unless the file was cached when opened.
  void ReleaseHeld();

  PieceSource& source_;
  uint64_t volume_;
  size_t capacity_;    // the most a read asks for
  size_t bufferSize_;  // capacity_, or a whole piece
  Bytes buffer_;       // null when no memory could be had: reads go straight on
  int64_t start_ = 0;  // file offset of buffer_[0]
  size_t held_ = 0;    // bytes in the buffer
  size_t asked_ = 0;   // bytes the read that filled it asked for
  int64_t position_ = 0;
  std::optional<std::u16string> failureAtEnd_;  // the read that filled the buffer failed there
  bool cached_;      // half of the file or more was in the system's cache when opened
  bool keepCached_;  // its pieces are not let go of from the system's cache

  // The next piece, read in the background into a buffer of its own.
  Bytes next_;
  int64_t nextStart_ = -1;   // its offset while its read is under way or done; -1: none
  bool sequential_ = false;  // the piece held follows a whole piece read before it
  bool background_;          // the next piece is read ahead: the file is not cached, and the
                             // source has not said that it cannot read in the background
  std::mutex nextLock_;      // the source's background calls, also from other threads
};
