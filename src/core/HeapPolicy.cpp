#include "core/HeapPolicy.h"

#include <malloc.h>

namespace quorvane {

void HeapPolicy::applyAtStart()
{
    // Setting either value also stops glibc from moving both on its own.
    mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes);
    mallopt(M_TRIM_THRESHOLD, kLargeBlockBytes);
}

void HeapPolicy::giveBackFreePages()
{
    malloc_trim(0);
}

} // namespace quorvane
