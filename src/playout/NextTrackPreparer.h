#pragma once

#include "core/Models.h"
#include "playout/PreparedSource.h"
#include "playout/SerialWorker.h"

#include <memory>
#include <optional>

namespace quorvane {

namespace audio {
class DecodeAhead;
}

/// Reads the track the engine expects to start next ahead of its start, on a worker thread:
/// its file opened and the first part of its segment read, so that the start only hands that
/// to the idle deck and the tick that starts it reads nothing itself. The tick says which
/// track comes next (the Auto DJ's queue head); another track, or none, drops the one held,
/// and its file is closed on the worker, as are the decks' finished segments.
///
/// Thread contract: main thread; the reading runs on the preparer's own worker thread.
class NextTrackPreparer {
public:
    NextTrackPreparer(double sampleRate, int channels);
    ~NextTrackPreparer();
    NextTrackPreparer(const NextTrackPreparer&) = delete;
    NextTrackPreparer& operator=(const NextTrackPreparer&) = delete;

    /// `track` is the one to start next (none: nothing is known); reading it begins unless it
    /// is the one already held.
    void expect(const std::optional<Track>& track);
    /// The source read ahead for `track`, waiting for a read under way, or null when `track`
    /// is not the one expected (its start then opens the file itself). The preparer then holds
    /// nothing until the next expect().
    std::unique_ptr<audio::FrameSource> take(const Track& track);
    /// Frees a deck's finished segment on the worker: its reader may still be reading.
    void dispose(std::unique_ptr<audio::DecodeAhead> segment);
    /// The expected track's source is read and waiting.
    bool isReady() const { return m_prepared && m_prepared->isReady(); }

private:
    void drop();

    // Declared first, so that it is gone last: its thread finishes what it runs first.
    SerialWorker m_worker{"next track"};
    const double m_rate;
    const int m_channels;
    std::optional<Track> m_track;
    std::shared_ptr<PreparedSource> m_prepared;
};

} // namespace quorvane
