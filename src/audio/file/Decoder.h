#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace quorvane::audio {

/// Reads one local audio file (mp3, m4a, aac, wav, aif/aiff/aifc, flac, caf, mp4, m4b) as
/// interleaved 32-bit float frames, converted to the asked rate and channel count. Frame 0 is
/// the first audible frame: encoder delay and padding recorded in the file are left out, and a
/// seek lands on exactly the frame that reading from the start would reach.
///
/// Thread contract: one instance is used by one thread at a time; safe on a reader thread.
/// It allocates and does file I/O, so it never runs on the render thread.
class Decoder {
public:
    /// The sample rates a file may be converted from. Converting, say, 1 Hz audio to the
    /// output rate would take seconds and gigabytes on whatever thread reads it, so a file
    /// outside them is read only at its own rate, and the library takes none of them.
    static constexpr int kMinFileRate = 8000;
    static constexpr int kMaxFileRate = 384000;
    static bool isConvertibleRate(int rate) { return rate >= kMinFileRate && rate <= kMaxFileRate; }

    /// Opens a local file (only the "file" protocol, only audio formats). `outputRate` and
    /// `outputChannels` of 0 keep the file's own. On failure: nullptr, and `*error` (when given)
    /// holds a plain-English reason.
    static std::unique_ptr<Decoder> open(const std::string& path, int outputRate = 0, int outputChannels = 0,
                                         std::string* error = nullptr);
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    int fileRate() const;
    int fileChannels() const;
    /// The output format.
    int rate() const;
    int channels() const;

    /// The next read starts at exactly this output frame. False when the frame lies at or past
    /// the end of the file, or the file can no longer be read.
    bool seekToFrame(int64_t frame);
    /// Reads up to `frames` frames into `interleaved`; returns the frames written, 0 at the
    /// end, -1 on a decode or read error.
    int64_t read(float* interleaved, int64_t frames);
    /// The header's guess of the length in output frames; 0 when unknown.
    int64_t estimatedFrames() const;
    /// A tag of the file ("title", "artist", "album") exactly as stored, blanks and all; ""
    /// when it has none.
    std::string tag(const std::string& key) const;

private:
    struct Impl;
    explicit Decoder(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

} // namespace quorvane::audio
