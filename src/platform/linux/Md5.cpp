/*
 * Computes MD5 with nettle, whose context is built by placement new inside the object's own state_
 * bytes and so needs no allocation of its own.
 */
#include "platform/Md5.h"

#include <nettle/md5.h>

#include <new>

static_assert(sizeof(md5_ctx) <= Md5::kStateBytes && alignof(md5_ctx) <= 16,
              "nettle's state fits the value");

namespace {

md5_ctx* Context(unsigned char* state) { return std::launder(reinterpret_cast<md5_ctx*>(state)); }

}  // namespace

Md5::Md5() { md5_init(new (state_) md5_ctx); }

// md5_ctx is a plain value: nothing to release.
Md5::~Md5() = default;

void Md5::Reset() { md5_init(Context(state_)); }

void Md5::Update(const void* data, size_t size) {
  md5_update(Context(state_), size, static_cast<const uint8_t*>(data));
}

// md5_digest also resets the context, so the next Update starts a new message.
void Md5::Finish(uint8_t (&digest)[16]) { md5_digest(Context(state_), sizeof digest, digest); }
