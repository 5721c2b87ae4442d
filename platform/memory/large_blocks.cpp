// Large blocks over anonymous mappings with MADV_HUGEPAGE (transparent huge pages in
// "madvise" mode, Debian's default).
#include "platform/memory/large_blocks.hpp"

#include <sys/mman.h>

namespace platform {
namespace {

constexpr size_t kHugePage = size_t{2} << 20;

size_t Rounded(size_t bytes) {
  return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}

}  // namespace

void* AllocateLargeBlock(size_t bytes) {
  const size_t size = Rounded(bytes);
  void* block = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return nullptr;
  (void)::madvise(block, size, MADV_HUGEPAGE);  // only a hint: small pages work as well
  return block;
}

void FreeLargeBlock(void* block, size_t bytes) {
  if (block != nullptr) ::munmap(block, Rounded(bytes));
}

}  // namespace platform
