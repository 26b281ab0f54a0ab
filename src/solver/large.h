#pragma once
// Memory for the large tables the search reads at random (the transposition table, the
// triples' sets). Where the system gives huge pages on request, they are asked for: a look-up
// then seldom misses the processor's cache of page addresses as well as its data caches.
#include <cstddef>
#include <new>

namespace vessamire::detail {

void* allocateLarge(size_t bytes);
void freeLarge(void* p) noexcept;

template <class T>
struct LargeAllocator {
    using value_type = T;
    LargeAllocator() = default;
    template <class U>
    LargeAllocator(const LargeAllocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(allocateLarge(n * sizeof(T))); }
    void deallocate(T* p, size_t) noexcept { freeLarge(p); }
    template <class U>
    bool operator==(const LargeAllocator<U>&) const { return true; }
};

}  // namespace vessamire::detail
