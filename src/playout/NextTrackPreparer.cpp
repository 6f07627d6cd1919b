/*
 * Keeps at most one expected track together with the source being made for it on the worker.
 * expect() starts the reading, take() hands the result over and drop() gives it up; m_track and
 * m_prepared are set and cleared together, so neither is left behind without the other. Finished
 * segments from the decks go through the same worker.
 */
#include "playout/NextTrackPreparer.h"

#include "audio/graph/DecodeAhead.h"
#include "audio/graph/FileSource.h"
#include "audio/graph/PrimedSource.h"
#include "playout/Deck.h"

#include <algorithm>

namespace quorvane {

namespace {
/// Two tracks are read alike when the same file and the same segment of it are asked for.
bool sameRead(const Track& a, const Track& b)
{
    return a.path == b.path && a.cueIn == b.cueIn && a.cueOut == b.cueOut && a.duration == b.duration;
}
} // namespace

NextTrackPreparer::NextTrackPreparer(double sampleRate, int channels)
    : m_rate(sampleRate), m_channels(channels)
{}

NextTrackPreparer::~NextTrackPreparer()
{
    drop();
}

void NextTrackPreparer::expect(const std::optional<Track>& track)
{
    // Asking again for the track already held costs nothing, and a change to its title alone does
    // not restart the read, whereas a moved cue point does.
    if (track && m_track && sameRead(*track, *m_track))
        return;
    if (!track && !m_track)
        return;
    drop();
    if (!track)
        return;
    m_track = track;
    // Everything the job needs is copied, so it never touches this object from the worker thread.
    const double rate = m_rate;
    const int channels = m_channels;
    const std::string path = track->path.toStdString();
    m_prepared = PreparedSource::start(
        m_worker, nullptr,
        [track = *track, path, rate, channels](PreparedSource::Source) -> PreparedSource::Source {
            auto file = audio::FileSource::open(path, rate, channels);
            if (!file)
                return nullptr;
            const Deck::Segment segment = Deck::segmentOf(track, file->estimatedFrames(), rate);
            // A file without a playable segment is still handed on, opened but not read ahead.
            if (!segment.playable)
                return file;
            // A segment shorter than the preroll is read only to its own end.
            const int64_t frames = std::min(segment.frames, audio::DecodeAhead::prerollFrames(rate));
            return audio::PrimedSource::prime(std::move(file), segment.startFrame, frames);
        });
}

std::unique_ptr<audio::FrameSource> NextTrackPreparer::take(const Track& track)
{
    if (!m_prepared || !m_track || !sameRead(track, *m_track))
        return nullptr;
    auto source = m_prepared->take();
    m_prepared.reset();
    m_track.reset();
    return source;
}

void NextTrackPreparer::dispose(std::unique_ptr<audio::DecodeAhead> segment)
{
    std::shared_ptr<audio::DecodeAhead> finished(std::move(segment));
    m_worker.post([finished]() mutable { finished.reset(); });
}

void NextTrackPreparer::drop()
{
    if (m_prepared)
        m_prepared->drop();
    m_prepared.reset();
    m_track.reset();
}

} // namespace quorvane
