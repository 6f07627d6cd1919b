#pragma once

namespace quorvane {

/// How the process's allocator treats large blocks, set once at start, and the free pages it
/// gives back now and then.
///
/// glibc serves blocks from 128 KiB up by mapping them on their own, but the first time such
/// a block is freed it raises that threshold to the block's size (up to 32 MiB) and keeps
/// twice as much free memory at the top of the heap before giving any back. On air a file is
/// opened for every segment, and FFmpeg's buffers for it (probe buffers that grow in 4 KiB
/// steps past 128 KiB, larger blocks beside them, megabytes of index for a long MPEG-4 file)
/// are freed again when the segment ends. Once the threshold has moved, such blocks come from
/// the heap itself, and the small blocks allocated meanwhile pin the holes they leave: over a
/// day on air the heap grew by steps of a megabyte while the memory in use stayed the same.
/// Fixed where glibc starts it, large blocks stay mapped on their own and go back to the
/// system as they are freed. The price is a fresh mapping for each: a two-hour MPEG-4 file
/// takes some 10-20 ms longer to start; WAV, FLAC and MP3 starts showed no change.
///
/// The blocks a segment's decoder frees between blocks still in use stay resident in the
/// heaps of the threads that freed them: over a day on air resident memory grew 4.3 % while
/// the memory in use grew 1.3 %. With the free pages given back every five minutes
/// (giveBackFreePages) it grew 1.9 %. One heap for every thread did better still (1.3 %), but
/// the import's workers then waited for each other's allocations: an import ran six times
/// slower and held the main thread up to 18 ms at a time, so each thread keeps its own heap.
///
/// Thread contract: call from main() before any other thread starts.
class HeapPolicy {
public:
    static void applyAtStart();

    /// Hands the free pages inside the heap back to the system. Blocks freed in the middle of
    /// the heap stay resident until then, and over a day on air (a segment's decoder blocks
    /// freed between blocks still in use) they added up to megabytes. It takes well under a
    /// millisecond at the station's heap (0.4 ms after a day); main thread, every few minutes.
    static void giveBackFreePages();

    /// Blocks from this size up are mapped on their own.
    static constexpr int kLargeBlockBytes = 128 * 1024;
};

} // namespace quorvane
