#pragma once
// The bytes whose MD5 the encoder stored: decoded values laid out as the file's source held
// them (byte width and order, sign, bit order, channel order, DSD blocks), fed to a digest.
#include <cstddef>
#include <cstdint>

#include "platform/Md5.h"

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

/// DSF stores DSD in blocks of this many bytes per channel.
inline constexpr size_t kDsfBlockBytes = 4096;
/// A DSF file holds at most 6 channels; the blocking buffer leaves room for 8.
inline constexpr int kMaxBlockedChannels = 8;

/// The hashing of one file's audio, call after call.
struct FileHash {
  Md5* md5;
  Md5Layout layout;
  int channels;
  size_t blockFill = 0;  ///< bytes of the current DSF block of each channel already filled
};

/// Lays out one decode call's `frames` frames (in `values`, changed in place) as the source
/// held them and feeds them to the digest. `reorder` maps source channel i to decoded channel
/// reorder[i]; `frame` holds one frame; `dsdBlocks` one DSF block per channel.
void HashChunk(FileHash& hash, int32_t* values, uint32_t frames, const uint8_t* reorder,
               int32_t* frame, uint8_t* dsdBlocks);

/// A DSF file fills the last block of each channel up with zeros, and its digest covers them.
void FinishDsdBlocks(FileHash& hash, uint8_t* blocks);
