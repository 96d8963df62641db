#include "shell/allocator.hpp"

#include <cstdlib>  // defines __GLIBC__ where glibc is the C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace morvel::shell {

void give_large_blocks_back_when_freed() {
#if defined(__GLIBC__)
  // Mapping costs a page fault for each 4 KiB touched, a fraction of a
  // millisecond per megabyte: small beside what the engine spends on a call
  // of that size.
  constexpr int kMappedFrom = 1024 * 1024;
  (void)mallopt(M_MMAP_THRESHOLD, kMappedFrom);
  // Threads share two heaps beside the main thread's instead of one each (up
  // to eight per core), so that what a burst leaves free in a heap is left
  // in few. Small blocks still come from each thread's own cache.
  constexpr int kHeaps = 2;
  (void)mallopt(M_ARENA_MAX, kHeaps);
#endif
}

}  // namespace morvel::shell
