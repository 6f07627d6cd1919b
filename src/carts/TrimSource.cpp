/*
 * Decodes a file slice by slice and sorts the decoder's interleaved samples into one array per
 * channel. Both buffers get their full size once, in the constructor, and every read() fills them
 * again from the decoder's current position.
 */
#include "carts/TrimSource.h"

#include "audio/file/Decoder.h"
#include "audio/file/FXError.h"

#include <algorithm>

namespace quorvane {

TrimSource::TrimSource(const QString& path)
{
    std::string error;
    m_decoder = audio::Decoder::open(path.toStdString(), 0, 0, &error);
    if (!m_decoder)
        throw audio::FileError(error);
    m_rate = m_decoder->rate();
    m_channels = m_decoder->channels();
    // Tested before the buffers are sized, since a negative count would turn into a huge size_t.
    if (m_rate <= 0 || m_channels <= 0)
        throw audio::FileError("The file holds no audio that can be read.");
    m_interleaved.resize(size_t(kSliceFrames) * size_t(m_channels));
    m_slice.assign(size_t(m_channels), std::vector<float>(size_t(kSliceFrames)));
}

TrimSource::~TrimSource() = default;

int64_t TrimSource::knownFrames() const
{
    return m_decoder->estimatedFrames();
}

bool TrimSource::seek(int64_t frame)
{
    return frame <= 0 || m_decoder->seekToFrame(frame);
}

int64_t TrimSource::read(int64_t frames)
{
    const int64_t n = m_decoder->read(m_interleaved.data(), std::clamp<int64_t>(frames, 0, kSliceFrames));
    if (n < 0)
        throw audio::FileError("The file is damaged and cannot be read.");
    const auto count = size_t(m_channels);
    for (size_t c = 0; c < count; ++c) {
        float* out = m_slice[c].data();
        // With 2 channels, frame 3 of channel 1 comes from index 3 × 2 + 1 = 7. Samples from n on
        // keep older data, so callers must go by the returned count.
        for (int64_t f = 0; f < n; ++f)
            out[f] = m_interleaved[size_t(f) * count + c];
    }
    return n;
}

} // namespace quorvane
