#include "platform/BufferMemory.h"

#include <sys/mman.h>

#include <cstdlib>

namespace {
constexpr size_t kHugePage = size_t{2} << 20;
}  // namespace

uint8_t* AllocateBuffer(size_t size) {
  if (size < kHugePage) return static_cast<uint8_t*>(std::malloc(size));
  void* memory = nullptr;
  if (::posix_memalign(&memory, kHugePage, size) != 0) return nullptr;
  // A hint: where huge pages are off, the buffer is made of small ones.
  ::madvise(memory, size, MADV_HUGEPAGE);
  return static_cast<uint8_t*>(memory);
}
