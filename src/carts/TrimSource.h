#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace quorvane {

namespace audio {
class Decoder;
}

/// A file read front to back in slices at its own rate and channel count, one array per
/// channel, for the trimming operations: they stream, so a long recording never has to fit
/// in memory at once. Throws audio::FileError when the file cannot be opened or read.
/// One thread at a time; blocking I/O.
class TrimSource {
public:
    static constexpr int64_t kSliceFrames = 65536;

    explicit TrimSource(const QString& path);
    ~TrimSource();
    TrimSource(const TrimSource&) = delete;
    TrimSource& operator=(const TrimSource&) = delete;

    int rate() const { return m_rate; }
    int channels() const { return m_channels; }
    /// The header's length in frames; 0 when it gives none.
    int64_t knownFrames() const;

    /// The next read starts at `frame`; false when that lies past the end of the file.
    bool seek(int64_t frame);
    /// Reads up to min(`frames`, kSliceFrames) frames; 0 at the end. The slice is valid
    /// until the next read.
    int64_t read(int64_t frames);
    const std::vector<std::vector<float>>& slice() const { return m_slice; }
    std::vector<std::vector<float>>& slice() { return m_slice; }

private:
    std::unique_ptr<audio::Decoder> m_decoder;
    int m_rate = 0;
    int m_channels = 0;
    std::vector<float> m_interleaved;
    std::vector<std::vector<float>> m_slice;
};

} // namespace quorvane
