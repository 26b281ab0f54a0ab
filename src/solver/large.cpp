#include "solver/large.h"

#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace vessamire::detail {

namespace {
constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kLine = 64;
}  // namespace

void* allocateLarge(size_t bytes) {
    // Aligned to the huge page once there is one to fill, and whole pages, as the system needs.
    const size_t align = bytes >= kHugePage ? kHugePage : kLine;
    const size_t size = (bytes + align - 1) / align * align;
    void* p = std::aligned_alloc(align, size == 0 ? align : size);
    if (!p) throw std::bad_alloc();
#if defined(MADV_HUGEPAGE)
    if (align == kHugePage) madvise(p, size, MADV_HUGEPAGE);  // only a hint: without it, plain pages
#endif
    return p;
}

void freeLarge(void* p) noexcept { std::free(p); }

}  // namespace vessamire::detail
