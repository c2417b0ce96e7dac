#pragma once
// The decode-and-hash worker: the body of each worker thread, and the byte layout it hashes.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

struct WorkerSlot;

/// Values in a worker's decode buffer (32 KiB): the most one decode call fills. Small, so that
/// the buffer, the library's scratch space and the bytes being hashed stay in the core's own
/// caches; never less than one frame of the widest file the library reads (4096 channels).
inline constexpr uint32_t decodeBufferSamples = 8192;

/// Samples per channel one decode call may ask for with a buffer of `bufferValues` values:
/// bufferValues / channels (0 for a channel count below 1 or a frame that does not fit).
uint32_t DecodeChunkFrames(int channels, uint32_t bufferValues = decodeBufferSamples);

/// How many samples per channel each decode call of one file asks for. The library checks a
/// block's checksum when a call decodes the block's last frame, against the sum it has kept over
/// the calls into that block; a block it silences in that very call (for values beyond the
/// magnitude the block declares) has had its whole sum taken and is not counted as failed. So each
/// block's last frame is asked for alone, and its first frame alone too, which tells the block's
/// length; the frames in between go in calls of up to `chunkFrames`. Where no length is known
/// (files older than version 4), calls of up to `chunkFrames` are planned as if each were a block.
/// Two limits remain, both the library's: after a gap it fills with silence (itself counted as a
/// failed block) the plan no longer meets later block ends, and a value out of range in a block's
/// very last frame is silenced without failing the block's sum.
class BlockReads {
 public:
  explicit BlockReads(uint32_t chunkFrames) : chunk_(chunkFrames < 1 ? 1 : chunkFrames) {}

  /// Samples per channel to ask for next: 1 to `chunkFrames`.
  uint32_t Next() const;

  /// Records a call that returned `frames` (above 0). `blockFrames` is the length of the block
  /// the library is in after the call (WavpackGetNumSamplesInFrame): 0 or 0xFFFFFFFF when not
  /// known.
  void Decoded(uint32_t frames, uint32_t blockFrames);

 private:
  uint32_t chunk_;
  uint64_t position_ = 0;  // samples per channel decoded so far
  uint64_t blockEnd_ = 0;  // where the block being decoded ends; at most position_ between blocks
};

/// How decoded values become the bytes whose MD5 the encoder stored: the layout of the audio
/// in the file's source. With a qualify mode of 0 this is the RIFF WAVE layout.
struct Md5Layout {
  int bytesPerValue = 2;     ///< 1 to 4 bytes of each value
  bool bigEndian = false;    ///< most significant byte first
  uint32_t flip = 0;         ///< XORed into each value: 0x80 makes 8-bit audio unsigned
  bool reverseBits = false;  ///< DSD bytes stored least significant bit first (DSF)
  bool dsdBlocks = false;    ///< DSD in blocks of 4096 bytes per channel (DSF)
  bool reordered = false;    ///< channels in the source's order, not Microsoft's
};

/// The layout for a file with these bytes per sample and this qualify mode
/// (WavpackGetQualifyMode). Bits per sample do not matter: narrow samples are left-justified
/// in their bytes, and one-byte samples are unsigned in a WAVE source whatever their width.
Md5Layout Md5LayoutFor(int bytesPerSample, int qualifyMode);

/// Packs `count` values in place into the bytes of `layout` (value order unchanged; channel
/// order and DSD blocking are the worker's) and returns how many bytes now start `values`.
/// The write position never passes the read position.
size_t PackForMd5(int32_t* values, size_t count, const Md5Layout& layout);

/// What a worker allocates once for its lifetime: the decode buffer and the small tables the
/// source layouts need.
class DecodeBuffers {
 public:
  /// `values` is the decode buffer's size; other sizes than the usual one are for tests.
  explicit DecodeBuffers(uint32_t values = decodeBufferSamples);
  /// False when the memory could not be had; the worker then fails every file it is given.
  bool Ok() const { return samples_ && reorder_ && frame_ && dsdBlocks_; }
  /// Values the decode buffer holds.
  uint32_t Values() const { return values_; }

 private:
  friend void DecodeSlotFile(WorkerSlot&, DecodeBuffers&, const std::atomic<bool>&);
  uint32_t values_;
  std::unique_ptr<int32_t[]> samples_;    // values_ values
  std::unique_ptr<uint8_t[]> reorder_;    // one entry per channel
  std::unique_ptr<int32_t[]> frame_;      // one frame, while its channels are reordered
  std::unique_ptr<uint8_t[]> dsdBlocks_;  // one 4096-byte block per channel
};

/// Decodes the slot's file from where it stands to its end (in the calls BlockReads plans), or
/// until a stop is requested after a call: adds every decode call's count to `samplesDecoded`,
/// feeds `md5` (reset first) when the file is hashed, looks for where a hybrid file's damage is
/// (LocateDamage), then stores `Finished` with release ordering and wakes `finishedSignal`. A
/// file that decodes losslessly is hashed when its mode announces a stored digest, when it lost
/// its start (and with it, maybe, the announcement), or when `hashAnyway` is set. The slot then
/// says whether there is a digest to compare (`hashed`) or one that came to light only while
/// decoding and was not hashed (`digestUnhashed`).
void DecodeSlotFile(WorkerSlot& slot, DecodeBuffers& buffers, const std::atomic<bool>& stopRequest);

/// Waits until the slot is `Running` (true) or a stop is requested (false, which wins). The stop
/// flag is tested first and the first look happens at once; in between it sleeps until
/// WakeWorker is called for the slot or 100 ms have passed.
bool WaitForRunning(const WorkerSlot& slot, const std::atomic<bool>& stopRequest);

/// Tells the slot's idle worker to look again: after storing `Running`, or after asking its
/// thread to stop.
void WakeWorker(WorkerSlot& slot);

/// The body of a worker thread; `slot` is its WorkerSlot. Serves the slot's files until a stop
/// is requested while idle, then returns 0.
int32_t DecodeWorker(const std::atomic<bool>* stopRequest, void* slot);
