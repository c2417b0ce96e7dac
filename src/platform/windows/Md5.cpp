#include "platform/Md5.h"

// clang-format off
#include "platform/windows/WinApi.h"  // first: bcrypt.h builds on its types
#include <bcrypt.h>
// clang-format on

#include <algorithm>
#include <iterator>
#include <new>

namespace {

// The state is CNG's hash object, which CNG allocates itself; the value holds its handle.
struct State {
  BCRYPT_HASH_HANDLE hash = nullptr;
};

static_assert(sizeof(State) <= Md5::kStateBytes, "the handle fits the value");

State* StateOf(unsigned char* state) { return std::launder(reinterpret_cast<State*>(state)); }

// One provider for the process; hashes made from it may be used on any thread.
BCRYPT_ALG_HANDLE Provider() {
  static const BCRYPT_ALG_HANDLE provider = [] {
    BCRYPT_ALG_HANDLE handle = nullptr;
    if (BCryptOpenAlgorithmProvider(&handle, BCRYPT_MD5_ALGORITHM, nullptr, 0) != 0) {
      return BCRYPT_ALG_HANDLE{nullptr};
    }
    return handle;
  }();
  return provider;
}

void Create(State* state) {
  state->hash = nullptr;
  if (Provider() == nullptr ||
      BCryptCreateHash(Provider(), &state->hash, nullptr, 0, nullptr, 0, 0) != 0) {
    state->hash = nullptr;
  }
}

void Destroy(State* state) {
  if (state->hash) BCryptDestroyHash(state->hash);
  state->hash = nullptr;
}

}  // namespace

Md5::Md5() { Create(new (state_) State); }

Md5::~Md5() { Destroy(StateOf(state_)); }

void Md5::Reset() {
  Destroy(StateOf(state_));
  Create(StateOf(state_));
}

void Md5::Update(const void* data, size_t size) {
  State* state = StateOf(state_);
  if (!state->hash) return;
  // CNG takes a non-const pointer and a 32-bit length.
  auto* bytes = static_cast<UCHAR*>(const_cast<void*>(data));
  while (size > 0) {
    const ULONG piece = static_cast<ULONG>(std::min<size_t>(size, 1u << 30));
    BCryptHashData(state->hash, bytes, piece, 0);
    bytes += piece;
    size -= piece;
  }
}

void Md5::Finish(uint8_t (&digest)[16]) {
  State* state = StateOf(state_);
  // Without CNG no digest can be made; all ones never matches a stored one by chance alone.
  std::fill(std::begin(digest), std::end(digest), uint8_t{0xFF});
  if (state->hash) BCryptFinishHash(state->hash, digest, sizeof digest, 0);
  Reset();
}
