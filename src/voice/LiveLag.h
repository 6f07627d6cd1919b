#pragma once

#include <cstdint>

namespace quorvane {

/// One reader's distance from the writer of a live input (the microphone, the programme on
/// its way to the headphones). The writer delivers in steps and the reader takes in bursts:
/// an output asks for its whole request at once, several blocks back to back, while the
/// writer cannot add anything in between. So at the start of each burst the reader keeps in
/// hand the largest burst it has been asked for, twice the writer's largest delivery (one for
/// the swing of its steps, one for their phase moving round as the clocks drift) and a
/// margin; nothing the server grants is assumed, all of it is what this reader has seen.
///
/// The margin grows when the writer came late anyway (scheduling jitter) and shrinks again
/// slowly while it keeps time. The clocks' drift is absorbed by one-sample slips, at most one
/// per kSlipSpacing: when the lowest spare over about a second stays above its band, a sample
/// is dropped; when it sinks below, one is played twice. A reader whose writer stopped falls
/// silent at once and gathers the full lag again before it plays; one that was lapped or
/// finds the writer restarted jumps to the write position.
///
/// Thread contract: the reader's own thread only (audio thread, wait-free); a plain value.
class LiveLag {
public:
    /// The first margin beyond a burst and a fragment, and the most it grows to.
    static constexpr int64_t kMargin = 256;
    static constexpr int64_t kMaxMargin = 4096;
    /// The reads over which the lowest spare is taken before a slip is decided.
    static constexpr int64_t kWindowFrames = 48000;
    /// The fewest frames between two slips: at 48 kHz 20 a second, 400 parts per million,
    /// several times what two sound cards' clocks drift apart, and too few to be heard (a
    /// tone's phase moves by a sample at most every 50 ms).
    static constexpr int64_t kSlipSpacing = 2400;
    /// Windows without the writer coming late after which the margin gives back a quarter of
    /// its first size (about half a minute): a rare hiccup must not cost latency for months.
    static constexpr int kCalmWindows = 30;

    /// The render call a read belongs to: a number that changes with each call (0: no call,
    /// every read is a burst of its own) and the frames the call asks for.
    struct Call {
        uint64_t serial = 0;
        int64_t frames = 0;
    };

    explicit LiveLag(int64_t position = 0) : m_position(position) {}

    /// Where to copy the next `frames` samples from, or -1 for a block of silence.
    /// `written` is the writer's position, `capacity` the ring's frames and `fragment` the
    /// most the writer delivered in one go (see WriteBursts). After copying, the reader calls played() or,
    /// when a re-check shows the writer lapped the copy, lost().
    int64_t next(int64_t written, int64_t capacity, int64_t fragment, int64_t frames, Call call);
    /// The block from `from` was copied whole.
    void played(int64_t from, int64_t frames);
    /// The reader's samples were overwritten (or the writer restarted): it starts again at
    /// the write position.
    void lost(int64_t written);

    int64_t position() const { return m_position; }
    /// The render call of the last read (a new one starts a burst).
    uint64_t call() const { return m_call; }
    /// The frames kept in hand at the start of a burst.
    int64_t lag() const { return m_lag; }
    /// One-sample slips so far (dropped and repeated).
    int64_t slips() const { return m_slips; }

private:
    void startCall(int64_t available, int64_t capacity, int64_t fragment, int64_t blockFrames, Call call);
    void decideSlip(int64_t fragment);

    int64_t m_position;
    bool m_primed = false;
    uint64_t m_call = ~uint64_t(0);
    int64_t m_readInCall = 0;
    int64_t m_largestBurst = 0;
    int64_t m_burst = 0; // this call's: the largest seen or what it asks, whichever is more
    int64_t m_margin = kMargin;
    int64_t m_lag = 0;
    int64_t m_windowLow = INT64_MAX;
    int64_t m_windowFrames = 0;
    int64_t m_pendingSlip = 0; // > 0: samples to drop, < 0: to repeat, one per burst
    bool m_slipNow = false;
    int64_t m_sinceSlip = 0;
    int m_calm = 0; // windows since the writer last came late
    int64_t m_slips = 0;
};

} // namespace quorvane
