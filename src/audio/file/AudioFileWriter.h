#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace quorvane::audio {

/// Text tags written into a file's metadata; an empty text writes no tag.
struct AudioFileTags {
    std::string title;
    std::string artist;
    std::string album;
};

/// What an AudioFileWriter writes beside the samples, and how it encodes them.
struct AudioFileOptions {
    AudioFileTags tags;
    /// The AAC encoder's quicker search (see AacPacketEncoder), for files made in bulk.
    bool fastAac = false;
    /// Mpeg4Aac only: the file is written in fragments of about a second, each on disk once
    /// written, so that a file cut short by a crash or a full disk plays up to its last whole
    /// fragment (an ordinary MPEG-4 file has its index written only when it is finished).
    bool fragmented = false;
};

/// Writes an audio file as the samples come: AAC-LC in MPEG-4 (.m4a, through AacPacketEncoder), or
/// 32-bit float PCM in a CAF file. Only local paths; an existing file is replaced.
///
/// Thread contract: one instance is used by one thread at a time; it does file I/O, so never
/// on the render thread.
class AudioFileWriter {
public:
    enum class Format { Mpeg4Aac, CafFloat };

    using Tags = AudioFileTags;
    using Options = AudioFileOptions;

    /// Creates the file. `bitRate` is used by Mpeg4Aac only. On failure: nullptr and a
    /// plain-English *error; no file is left behind.
    static std::unique_ptr<AudioFileWriter> create(const std::string& path, Format format, int rate,
                                                   int channels, int64_t bitRate = 0,
                                                   std::string* error = nullptr, const Options& options = {});
    /// Finishes the file when finish() was not called.
    ~AudioFileWriter();
    AudioFileWriter(const AudioFileWriter&) = delete;
    AudioFileWriter& operator=(const AudioFileWriter&) = delete;

    /// Appends `frames` frames, one array per channel. A fragmented file hands what the
    /// muxer wrote to the operating system before it returns, so that a full disk is told here.
    bool write(const float* const* channels, int64_t frames, std::string* error = nullptr);
    /// Writes what is held back and closes the file. Nothing may follow.
    bool finish(std::string* error = nullptr);

    /// For tests of what callers do when the disk fills: while one lives, every write() of a
    /// fragmented file in the process fails as on a full disk, after what it was given.
    class FullDiskForTesting {
    public:
        FullDiskForTesting();
        ~FullDiskForTesting();
        FullDiskForTesting(const FullDiskForTesting&) = delete;
        FullDiskForTesting& operator=(const FullDiskForTesting&) = delete;
    };

private:
    struct Impl;
    explicit AudioFileWriter(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

} // namespace quorvane::audio
