// Counts every allocation through operator new in the program that includes it. Include it in
// exactly one source file of a program: it replaces the global allocation functions.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <new>

// GCC cannot see that these replacements pair malloc with free on both sides.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace testing_support {
inline uint64_t allocations_counted = 0;
}  // namespace testing_support

void* operator new(std::size_t size) {
  ++testing_support::allocations_counted;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
// The nothrow forms too (std::stable_sort's buffer): each pair must meet the same allocator.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  ++testing_support::allocations_counted;
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
