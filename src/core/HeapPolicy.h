#pragma once

namespace quorvane {

/// How the process's allocator treats large blocks, set once at start.
///
/// glibc serves blocks from 128 KiB up by mapping them on their own, but the first time such
/// a block is freed it raises that threshold to the block's size (up to 32 MiB) and keeps
/// twice as much free memory at the top of the heap before giving any back. Every segment a
/// player schedules takes a read-ahead ring of a megabyte, and opening its file takes FFmpeg's
/// probe buffers, which grow in 4 KiB steps to about 128 KiB; all of it is freed again when
/// the segment ends. Once the threshold has moved, these blocks come from the heap itself,
/// and the small blocks allocated meanwhile pin the holes they leave: over a day on air the
/// heap grows by steps of a megabyte or two while the memory in use stays the same. Fixing
/// the threshold where glibc starts it keeps large blocks mapped on their own and hands them
/// back to the system as they are freed.
///
/// Thread contract: call from main() before any other thread starts.
class HeapPolicy {
public:
    static void applyAtStart();

    /// Blocks from this size up are mapped on their own.
    static constexpr int kLargeBlockBytes = 128 * 1024;
};

} // namespace quorvane
