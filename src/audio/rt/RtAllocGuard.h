#pragma once

#include <cstdint>

namespace quorvane::audio {

/// Proof that the render path allocates nothing. A render marks its thread with a Scope for
/// the length of one render; the counting allocation hook (library quorvane_audio_rtcheck,
/// linked into the tests and benchmarks only) counts every operator new made on a marked
/// thread. Without the hook the marks cost one thread-local store and count nothing.
///
/// Thread contract: Scope on the render thread, wait-free; allocations() from any thread.
class RtAllocGuard {
public:
    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        bool m_outer;
    };

    /// Allocations counted on marked threads since the program started.
    static uint64_t allocations();
    /// True on a thread that is inside a render right now.
    static bool inRender();
    /// Called by the hook for each allocation made while inRender().
    static void count();
};

} // namespace quorvane::audio
