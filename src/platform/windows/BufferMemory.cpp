#include "platform/BufferMemory.h"

#include <cstdlib>

// Large pages need a privilege that programs are not given: small pages it is.
uint8_t* AllocateBuffer(size_t size) { return static_cast<uint8_t*>(std::malloc(size)); }
