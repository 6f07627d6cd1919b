// The counting allocation hook behind RtAllocGuard: replaces the global operator new so that
// every allocation made on a thread inside a render is counted. Linked into the tests and the
// benchmarks only (quorvane_audio_rtcheck), never into the program.
#include "audio/rt/RtAllocGuard.h"

#include <cstdlib>
#include <new>

using quorvane::audio::RtAllocGuard;

namespace {
void* allocate(std::size_t size)
{
    if (RtAllocGuard::inRender())
        RtAllocGuard::count();
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t size)
{
    return allocate(size);
}

void* operator new[](std::size_t size)
{
    return allocate(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (RtAllocGuard::inRender())
        RtAllocGuard::count();
    return std::malloc(size ? size : 1);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return operator new(size, std::nothrow);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
