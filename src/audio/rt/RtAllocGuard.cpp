/*
 * Keeps a per-thread mark for being inside a render and one allocation count shared by all
 * threads.
 */
#include "audio/rt/RtAllocGuard.h"

#include <atomic>

namespace quorvane::audio {

namespace {
thread_local bool t_inRender = false;
std::atomic<uint64_t> g_allocations{0};
} // namespace

RtAllocGuard::Scope::Scope() : m_outer(!t_inRender)
{
    t_inRender = true;
}

RtAllocGuard::Scope::~Scope()
{
    // A nested scope leaves the mark for the outermost one to clear.
    if (m_outer)
        t_inRender = false;
}

uint64_t RtAllocGuard::allocations()
{
    return g_allocations.load(std::memory_order_relaxed);
}

bool RtAllocGuard::inRender()
{
    return t_inRender;
}

void RtAllocGuard::count()
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
}

} // namespace quorvane::audio
