#pragma once
// Memory for the large buffers that files are read into.
#include <cstddef>
#include <cstdint>

/// `size` bytes for a buffer that is filled again and again, to be released with std::free; null
/// when no memory could be had. Where the system has huge pages, a large buffer is placed in them,
/// so that filling it the first time costs a page fault per 2 MiB rather than one per 4 KiB.
uint8_t* AllocateBuffer(size_t size);
