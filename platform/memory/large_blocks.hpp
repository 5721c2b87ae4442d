// Large blocks of memory for big arrays (a programme guide's index): mapped on their own and
// backed by huge pages where the kernel allows, so filling one costs few page faults.
#pragma once

#include <cstddef>

namespace platform {

// A block of at least `bytes`, aligned for any type; nullptr when the memory is not there.
void* AllocateLargeBlock(size_t bytes);
// Returns a block made by AllocateLargeBlock with the same `bytes`.
void FreeLargeBlock(void* block, size_t bytes);

}  // namespace platform
