#include "verify/Md5Layout.h"

#include <wavpack/wavpack.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <type_traits>

namespace {

constexpr std::array<uint8_t, 256> MakeBitReversal() {
  std::array<uint8_t, 256> table{};
  for (int b = 0; b < 256; ++b) {
    int r = 0;
    for (int i = 0; i < 8; ++i) r |= ((b >> i) & 1) << (7 - i);
    table[b] = static_cast<uint8_t>(r);
  }
  return table;
}
constexpr std::array<uint8_t, 256> kBitReversal = MakeBitReversal();

// A value's `Bytes` bytes in the source's order, as the low bytes of a little-endian word.
template <int Bytes, bool BigEndian>
inline uint32_t SourceOrder(uint32_t v) {
  if constexpr (BigEndian) {
    return __builtin_bswap32(v) >> (32 - 8 * Bytes);
  } else if constexpr (Bytes == 4) {
    return v;
  } else {
    return v & ((1u << (8 * Bytes)) - 1);
  }
}

template <int Bytes, bool BigEndian>
void PackOne(int32_t* values, size_t i, uint32_t flip) {
  const uint32_t v = SourceOrder<Bytes, BigEndian>(static_cast<uint32_t>(values[i]) ^ flip);
  std::memcpy(reinterpret_cast<unsigned char*>(values) + i * Bytes, &v, Bytes);
}

// Packing in place keeps the compiler from vectorising a plain loop (what it writes may be what
// it reads next), so values are taken in groups that are copied whole before their bytes are
// written; the bytes never reach past the group's own values.
template <int Bytes, bool BigEndian>
size_t PackWords(int32_t* values, size_t count, uint32_t flip) {
  if constexpr (Bytes == 4 && !BigEndian && std::endian::native == std::endian::little) {
    if (flip == 0) return count * 4;  // already the bytes wanted
  }
  auto* out = reinterpret_cast<unsigned char*>(values);
  size_t i = 0;
  if constexpr (Bytes == 1 || Bytes == 2) {
    // Narrowing a copy of 16 values is done with vector instructions.
    using Word = std::conditional_t<Bytes == 1, uint8_t, uint16_t>;
    constexpr size_t kGroup = 16;
    for (; i + kGroup <= count; i += kGroup) {
      uint32_t v[kGroup];
      std::memcpy(v, values + i, sizeof v);
      Word w[kGroup];
      for (size_t k = 0; k < kGroup; ++k) {
        const auto x = static_cast<Word>(v[k] ^ flip);
        w[k] = BigEndian && Bytes == 2 ? static_cast<Word>(x << 8 | x >> 8) : x;
      }
      std::memcpy(out + i * Bytes, w, sizeof w);
    }
  } else if constexpr (Bytes == 3) {
    // Eight values make three 64-bit words.
    constexpr size_t kGroup = 8;
    for (; i + kGroup <= count; i += kGroup) {
      uint32_t v[kGroup];
      std::memcpy(v, values + i, sizeof v);
      uint64_t r[kGroup];
      for (size_t k = 0; k < kGroup; ++k) r[k] = SourceOrder<3, BigEndian>(v[k] ^ flip);
      const uint64_t w[3] = {r[0] | r[1] << 24 | r[2] << 48,
                             r[2] >> 16 | r[3] << 8 | r[4] << 32 | r[5] << 56,
                             r[5] >> 8 | r[6] << 16 | r[7] << 40};
      unsigned char* o = out + i * 3;
      for (int k = 0; k < 3; ++k) std::memcpy(o + 8 * k, &w[k], 8);
    }
  }
  for (; i < count; ++i) PackOne<Bytes, BigEndian>(values, i, flip);
  return count * Bytes;
}

size_t PackReversedBytes(int32_t* values, size_t count, uint32_t flip) {
  auto* out = reinterpret_cast<unsigned char*>(values);
  for (size_t i = 0; i < count; ++i)
    out[i] = kBitReversal[(static_cast<uint32_t>(values[i]) ^ flip) & 0xFF];
  return count;
}

// Puts each frame's channels into the source's order: source channel i is decoded channel
// reorder[i].
void ReorderFrames(int32_t* values, uint32_t frames, int channels, const uint8_t* reorder,
                   int32_t* frame) {
  const size_t bytes = static_cast<size_t>(channels) * sizeof(int32_t);
  for (uint32_t f = 0; f < frames; ++f, values += channels) {
    std::memcpy(frame, values, bytes);
    for (int c = 0; c < channels; ++c) values[c] = frame[reorder[c]];
  }
}

// Gathers DSD bytes (decoded values, interleaved by channel) into one 4096-byte block per
// channel and hashes each full set of blocks, channel after channel, as a DSF file stores them.
// The bytes are put in the file's bit order on the way.
void FeedDsdBlocks(FileHash& hash, const int32_t* values, uint32_t frames, uint8_t* blocks) {
  const int channels = hash.channels;
  const bool reverse = hash.layout.reverseBits;
  while (frames > 0) {
    const uint32_t run =
        std::min<uint32_t>(frames, static_cast<uint32_t>(kDsfBlockBytes - hash.blockFill));
    for (int c = 0; c < channels; ++c) {
      uint8_t* out = blocks + c * kDsfBlockBytes + hash.blockFill;
      const int32_t* in = values + c;
      if (reverse) {
        for (uint32_t f = 0; f < run; ++f) out[f] = kBitReversal[in[f * channels] & 0xFF];
      } else {
        for (uint32_t f = 0; f < run; ++f) out[f] = static_cast<uint8_t>(in[f * channels]);
      }
    }
    values += static_cast<size_t>(run) * channels;
    frames -= run;
    hash.blockFill += run;
    if (hash.blockFill == kDsfBlockBytes) {
      hash.md5->Update(blocks, kDsfBlockBytes * channels);
      hash.blockFill = 0;
    }
  }
}

}  // namespace

Md5Layout Md5LayoutFor(int bytesPerSample, int qualifyMode) {
  Md5Layout layout;
  if (qualifyMode & QMODE_DSD_AUDIO) {
    layout.bytesPerValue = 1;
    layout.reverseBits = (qualifyMode & QMODE_DSD_LSB_FIRST) != 0;
    layout.dsdBlocks = (qualifyMode & QMODE_DSD_IN_BLOCKS) != 0;
  } else {
    layout.bytesPerValue = bytesPerSample < 1 ? 1 : bytesPerSample > 4 ? 4 : bytesPerSample;
    layout.bigEndian = (qualifyMode & QMODE_BIG_ENDIAN) != 0;
    // WAVE stores one-byte samples unsigned and wider ones signed; the qualify mode says when
    // the source did the opposite.
    if (layout.bytesPerValue == 1) {
      if (!(qualifyMode & QMODE_SIGNED_BYTES)) layout.flip = 0x80;
    } else if (qualifyMode & QMODE_UNSIGNED_WORDS) {
      layout.flip = 1u << (8 * layout.bytesPerValue - 1);
    }
  }
  layout.reordered = (qualifyMode & QMODE_REORDERED_CHANS) != 0;
  return layout;
}

size_t PackForMd5(int32_t* values, size_t count, const Md5Layout& layout) {
  const uint32_t flip = layout.flip;
  switch (layout.bytesPerValue) {
    case 1:
      return layout.reverseBits ? PackReversedBytes(values, count, flip)
                                : PackWords<1, false>(values, count, flip);
    case 2:
      return layout.bigEndian ? PackWords<2, true>(values, count, flip)
                              : PackWords<2, false>(values, count, flip);
    case 3:
      return layout.bigEndian ? PackWords<3, true>(values, count, flip)
                              : PackWords<3, false>(values, count, flip);
    default:
      return layout.bigEndian ? PackWords<4, true>(values, count, flip)
                              : PackWords<4, false>(values, count, flip);
  }
}

void HashChunk(FileHash& hash, int32_t* values, uint32_t frames, const uint8_t* reorder,
               int32_t* frame, uint8_t* dsdBlocks) {
  if (hash.layout.reordered) ReorderFrames(values, frames, hash.channels, reorder, frame);
  if (hash.layout.dsdBlocks) {
    FeedDsdBlocks(hash, values, frames, dsdBlocks);
    return;
  }
  const size_t bytes = PackForMd5(values, static_cast<size_t>(frames) * hash.channels, hash.layout);
  hash.md5->Update(reinterpret_cast<const uint8_t*>(values), bytes);
}

void FinishDsdBlocks(FileHash& hash, uint8_t* blocks) {
  if (hash.blockFill == 0) return;
  for (int c = 0; c < hash.channels; ++c)
    std::memset(blocks + c * kDsfBlockBytes + hash.blockFill, 0, kDsfBlockBytes - hash.blockFill);
  hash.md5->Update(blocks, kDsfBlockBytes * hash.channels);
  hash.blockFill = 0;
}
