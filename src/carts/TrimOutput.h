#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace quorvane {

namespace audio {
class AudioFileWriter;
}

/// One new file of the trimming operations in the recordings folder: 32-bit float PCM in a
/// CAF file at the source's rate and channel count, written as the frames come. A file that
/// was not finished (a failure part-way) is removed again, so a half-written file never
/// passes for a result. Throws audio::FileError when the file cannot be written.
class TrimOutput {
public:
    /// The file name `prefix` + `stem` + `suffix` in the recordings folder. The stem loses every "/"
    /// (made "-"), NUL and other control characters and its outer blanks; it is cut on a
    /// character boundary so the whole name stays within 255 bytes. A stem left empty
    /// becomes `fallback`.
    static QString pathFor(const QString& prefix, const QString& stem, const QString& suffix,
                           const QString& fallback = {});

    /// " <seconds since 1970>.caf" for now, the end of every name these files get.
    static QString timeSuffix();

    TrimOutput(const QString& path, int rate, int channels);
    ~TrimOutput();
    TrimOutput(const TrimOutput&) = delete;
    TrimOutput& operator=(const TrimOutput&) = delete;

    /// Appends frames [from, from + frames) of each channel list.
    void write(const std::vector<std::vector<float>>& channels, int64_t from, int64_t frames);
    void finish();
    const QString& path() const { return m_path; }

private:
    QString m_path;
    std::unique_ptr<audio::AudioFileWriter> m_writer;
    std::vector<const float*> m_pointers;
    bool m_finished = false;
};

} // namespace quorvane
