#include "Deck.h"

#include "file/Decoder.h"
#include "graph/FrameSource.h"
#include "graph/PlayerNode.h"

#include <algorithm>
#include <cmath>

namespace quorvane {

namespace {
/// A file decoder as the player's frame source.
class DecoderSource final : public audio::FrameSource {
public:
    explicit DecoderSource(std::unique_ptr<audio::Decoder> decoder) : m_decoder(std::move(decoder)) {}
    int channels() const override { return m_decoder->channels(); }
    bool seekToFrame(int64_t frame) override { return m_decoder->seekToFrame(frame); }
    int64_t read(float* interleaved, int64_t frames) override { return m_decoder->read(interleaved, frames); }
    int64_t estimatedFrames() const override { return m_decoder->estimatedFrames(); }

private:
    std::unique_ptr<audio::Decoder> m_decoder;
};

// The frame count of one segment stays within an unsigned 32-bit number, as every
// player of the station has always required.
constexpr int64_t kMaxSegmentFrames = 4294967295LL;
} // namespace

bool Deck::load(const Track& track, QString* error)
{
    std::string why;
    auto decoder = audio::Decoder::open(track.path.toStdString(), int(m_rate), m_channels, &why);
    if (!decoder) {
        if (error)
            *error = QString::fromStdString(why);
        return false;
    }
    const double rate = decoder->rate();
    // Without a length in its header the file is taken to be as long as the library measured.
    const double fileFrames = decoder->estimatedFrames() > 0 ? double(decoder->estimatedFrames())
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

    m_player->stop();
    std::string loadError;
    if (!m_player->load(std::make_unique<DecoderSource>(std::move(decoder)), &loadError) ||
        !m_player->schedule(int64_t(startFrame), int64_t(frames), &loadError)) {
        if (error)
            *error = QString::fromStdString(loadError);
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
