/*
 * Works out which part of a file a deck plays and schedules it on the deck's player. The load()
 * that takes a path opens the file and passes it to the other, which loads the source, computes
 * the segment from the frame count the player then reports, and schedules it. position() builds on
 * the start offset stored there.
 */
#include "playout/Deck.h"

#include "audio/graph/FileSource.h"
#include "audio/graph/PlayerNode.h"

#include <algorithm>
#include <cmath>

namespace quorvane {

namespace {
// The frame count of one segment stays within an unsigned 32-bit number, as every
// player of the station has always required.
constexpr int64_t kMaxSegmentFrames = 4294967295LL;
} // namespace

Deck::Segment Deck::segmentOf(const Track& track, int64_t fileFrames, double rate)
{
    Segment segment;
    // Without a length in its header the file is taken to be as long as the library measured.
    const double frameCount = fileFrames > 0 ? double(fileFrames) : std::floor(track.duration * rate);
    const double fileLen = rate > 0 ? frameCount / rate : 0;

    // In a 10 second file a cue-in of 12 becomes 9.5, and a negative one becomes 0.
    segment.startOffset = std::min(std::max(0.0, fileLen - 0.5), std::max(0.0, track.cueIn));
    double end = track.cueOut > 0 ? std::min(track.cueOut, track.duration) : track.duration;
    end = std::min(end, fileLen);
    // An end at or before the start is ignored in favour of the file's end: cue-in 30 and cue-out
    // 20 in a 200 second file play from 30 to 200. A duration of 0 ends up here too.
    segment.endTime = end > segment.startOffset ? end : fileLen;

    const double startFrame = std::floor(segment.startOffset * rate);
    const double endFrame = std::min(frameCount, std::floor(rate * segment.endTime));
    const double frames = endFrame - startFrame;
    // Checked while still doubles, because converting a NaN or an out-of-range value to int64_t is
    // undefined.
    segment.playable = rate > 0 && std::isfinite(startFrame) && std::isfinite(frames) && frames >= 1 &&
                       frames <= double(kMaxSegmentFrames);
    if (segment.playable) {
        segment.startFrame = int64_t(startFrame);
        segment.frames = int64_t(frames);
    }
    return segment;
}

bool Deck::load(const Track& track, QString* error)
{
    std::string why;
    m_player->stop();
    auto file =
        audio::FileSource::open(track.path.toStdString(), m_player->sampleRate(), m_player->channels(), &why);
    if (!file) {
        if (error)
            *error = QString::fromStdString(why);
        return false;
    }
    return load(track, std::move(file), error);
}

bool Deck::load(const Track& track, std::unique_ptr<audio::FrameSource> source, QString* error)
{
    std::string why;
    m_player->stop();
    if (!m_player->load(std::move(source), &why)) {
        if (error)
            *error = QString::fromStdString(why);
        return false;
    }
    const Segment segment = segmentOf(track, m_player->estimatedFrames(), m_rate);
    m_startOffset = segment.startOffset;
    m_endTime = segment.endTime;
    if (!segment.playable) {
        if (error)
            *error = QStringLiteral("Nothing left to play in the file.");
        return false;
    }
    if (!m_player->schedule(segment.startFrame, segment.frames, &why)) {
        if (error)
            *error = QString::fromStdString(why);
        return false;
    }
    m_track = track;
    return true;
}

double Deck::position() const
{
    if (!isPlaying || !(m_rate > 0))
        return m_startOffset;
    // A negative render position counts as zero, so the result is never before the segment start.
    return m_startOffset + std::max(0.0, double(m_player->renderPosition()) / m_rate);
}

} // namespace quorvane
