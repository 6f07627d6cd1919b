#include "playout/Deck.h"

#include "audio/graph/PlayerNode.h"

#include <algorithm>
#include <cmath>

namespace quorvane {

namespace {
// The frame count of one segment stays within an unsigned 32-bit number, as every
// player of the station has always required.
constexpr int64_t kMaxSegmentFrames = 4294967295LL;
} // namespace

bool Deck::load(const Track& track, QString* error)
{
    std::string why;
    m_player->stop();
    if (!m_player->load(track.path.toStdString(), &why)) {
        if (error)
            *error = QString::fromStdString(why);
        return false;
    }
    const double rate = m_rate;
    // Without a length in its header the file is taken to be as long as the library measured.
    const double fileFrames = m_player->estimatedFrames() > 0 ? double(m_player->estimatedFrames())
                                                              : std::floor(track.duration * rate);
    const double fileLen = rate > 0 ? fileFrames / rate : 0;

    m_startOffset = std::min(std::max(0.0, fileLen - 0.5), std::max(0.0, track.cueIn));
    double end = track.cueOut > 0 ? std::min(track.cueOut, track.duration) : track.duration;
    end = std::min(end, fileLen);
    m_endTime = end > m_startOffset ? end : fileLen;

    const double startFrame = std::floor(m_startOffset * rate);
    const double endFrame = std::min(fileFrames, std::floor(rate * m_endTime));
    const double frames = endFrame - startFrame;
    if (!(rate > 0) || !std::isfinite(startFrame) || !std::isfinite(frames) || frames < 1 ||
        frames > double(kMaxSegmentFrames)) {
        if (error)
            *error = QStringLiteral("Nothing left to play in the file.");
        return false;
    }

    if (!m_player->schedule(int64_t(startFrame), int64_t(frames), &why)) {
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
    return m_startOffset + std::max(0.0, double(m_player->renderPosition()) / m_rate);
}

} // namespace quorvane
