#pragma once
// The MD5 digest of RFC 1321, fed piece by piece: the system's kept implementation (nettle on
// Linux, CNG on Windows) behind one small value that lives inside each worker slot.
#include <cstddef>
#include <cstdint>

class Md5 {
 public:
  /// Ready for the first piece: the digest of nothing so far.
  Md5();
  ~Md5();
  Md5(const Md5&) = delete;
  Md5& operator=(const Md5&) = delete;

  /// Starts over.
  void Reset();
  /// Adds `size` bytes.
  void Update(const void* data, size_t size);
  /// The digest of everything added since the start; starts over afterwards.
  void Finish(uint8_t (&digest)[16]);

  /// Room for any system's state.
  static constexpr size_t kStateBytes = 128;

 private:
  alignas(16) unsigned char state_[kStateBytes];
};
