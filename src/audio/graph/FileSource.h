#pragma once

#include "audio/graph/FrameSource.h"

#include <memory>
#include <string>

namespace quorvane::audio {

class Decoder;

/// A local audio file as a player reads it: decoded to the graph's rate and channel count.
///
/// Thread contract: opened on any thread but the render thread, then used by one thread at a
/// time (see FrameSource); it does file I/O, so never on the render thread.
class FileSource final : public FrameSource {
public:
    /// Null with the decoder's plain-English *error when the file can't be opened.
    static std::unique_ptr<FileSource> open(const std::string& path, double sampleRate, int channels,
                                            std::string* error = nullptr);
    ~FileSource() override;

    /// The file's own sample rate.
    int fileRate() const;

    int channels() const override;
    bool seekToFrame(int64_t frame) override;
    int64_t read(float* interleaved, int64_t frames) override;
    int64_t estimatedFrames() const override;

private:
    explicit FileSource(std::unique_ptr<Decoder> decoder);
    std::unique_ptr<Decoder> m_decoder;
};

} // namespace quorvane::audio
