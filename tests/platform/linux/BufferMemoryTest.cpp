/*
 * Checks that AllocateBuffer starts buffers of 2 MiB or more on a 2 MiB boundary, and that its
 * memory can be filled to the last byte and released with free.
 */
#include "platform/BufferMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

TEST(BufferMemory, LargeBuffersStartAtAHugePage) {
  // The last size is not a multiple of 2 MiB, yet its start must be aligned too.
  for (const size_t size : {size_t{100}, size_t{8} << 20, (size_t{4} << 20) + 4096}) {
    SCOPED_TRACE(size);
    uint8_t* buffer = AllocateBuffer(size);
    ASSERT_NE(buffer, nullptr);
    if (size >= (size_t{2} << 20)) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer) % (size_t{2} << 20), 0u)
          << "so that the system can give it whole huge pages";
    }
    std::memset(buffer, 0x5a, size);
    EXPECT_EQ(buffer[size - 1], 0x5a);
    std::free(buffer);
  }
}

}  // namespace
