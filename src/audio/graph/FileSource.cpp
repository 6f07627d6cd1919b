/*
 * Opens a Decoder at the graph's rate and channel count and forwards reads and seeks to it; open()
 * is the only way in, so the forwarding calls need no null check.
 */
#include "audio/graph/FileSource.h"

#include "audio/file/Decoder.h"

namespace quorvane::audio {

std::unique_ptr<FileSource> FileSource::open(const std::string& path, double sampleRate, int channels,
                                             std::string* error)
{
    // The rate is cut to whole hertz: 44100.5 would open at 44100.
    auto decoder = Decoder::open(path, int(sampleRate), channels, error);
    if (!decoder)
        return nullptr;
    return std::unique_ptr<FileSource>(new FileSource(std::move(decoder)));
}

FileSource::FileSource(std::unique_ptr<Decoder> decoder) : m_decoder(std::move(decoder)) {}

// Defined here because unique_ptr needs the complete Decoder to delete it, and the header only
// forward-declares it.
FileSource::~FileSource() = default;

int FileSource::fileRate() const
{
    return m_decoder->fileRate();
}

int FileSource::channels() const
{
    return m_decoder->channels();
}

bool FileSource::seekToFrame(int64_t frame)
{
    return m_decoder->seekToFrame(frame);
}

int64_t FileSource::read(float* interleaved, int64_t frames)
{
    return m_decoder->read(interleaved, frames);
}

int64_t FileSource::estimatedFrames() const
{
    return m_decoder->estimatedFrames();
}

} // namespace quorvane::audio
