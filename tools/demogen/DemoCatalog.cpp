/*
 * Lists the demo station's files and writes them one at a time. Each catalogue entry carries its
 * folder, name, tags, peak level and the functions that render and master it, so building the list
 * renders no sound. Writing renders the piece once, then masters, encodes and decodes it again to
 * measure the real peak, because lossy encoding can push samples above the level they were
 * mastered to. If the peak is too high, the file is written again from a lower ceiling.
 */
#include "DemoCatalog.h"

#include "Mastering.h"
#include "Pieces.h"
#include "Songs.h"

#include "audio/file/Decoder.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace quorvane::demo {

const std::vector<std::string>& demoFolders()
{
    // The same four names appear as the folders of the entries below; a new folder belongs in both
    // places.
    static const std::vector<std::string> folders = {"Music", "Jingles", "Sweepers", "Beds"};
    return folders;
}

const std::vector<DemoFile>& demoCatalog()
{
    // Built on the first call and kept, so the returned reference stays valid.
    static const std::vector<DemoFile> files = [] {
        std::vector<DemoFile> list;
        // The render function runs long after this loop has ended, so it holds its own copy of the
        // index.
        for (size_t i = 0; i < songStyles().size(); ++i) {
            const std::string n = std::to_string(i + 1);
            list.push_back({"Music",
                            "Demo Song " + n + ".m4a",
                            {"Demo Song " + n, "Demo Artist " + n, "Demo Album " + n},
                            -1,
                            [i] { return renderSong(songStyles()[i]); },
                            masterSong});
        }
        const auto imaging = [](const std::string& folder, const std::string& title, Stereo (*make)(),
                                double peak = -1) {
            return DemoFile{folder, title + ".m4a", {title, "Demo Radio", "Demo Radio Imaging"},
                            peak,   make,           mastering::peakTo};
        };
        list.push_back(imaging("Jingles", "Jingle - Bright", pieces::jingleBright));
        list.push_back(imaging("Jingles", "Jingle - Horizon", pieces::jingleHorizon));
        list.push_back(imaging("Jingles", "Jingle - Pulse", pieces::jinglePulse));
        list.push_back(imaging("Jingles", "Jingle - Night", pieces::jingleNight));
        list.push_back(imaging("Sweepers", "Sweeper - Rise", pieces::sweeperRise));
        list.push_back(imaging("Sweepers", "Sweeper - Fall", pieces::sweeperFall));
        list.push_back(imaging("Sweepers", "Sweeper - Whoosh", pieces::sweeperWhoosh));
        list.push_back(imaging("Sweepers", "Sweeper - Drop", pieces::sweeperDrop));
        list.push_back(imaging("Beds", "Station ID Bed", pieces::stationIDBed, -3));
        return list;
    }();
    return files;
}

namespace {

/// The loudest sample of a file as it decodes, in dBFS; none when it cannot be read.
std::optional<double> decodedPeakDB(const std::string& path, std::string* error)
{
    auto decoder = audio::Decoder::open(path, 0, 0, error);
    if (!decoder)
        return std::nullopt;
    std::vector<float> block(size_t(8192) * size_t(decoder->channels()));
    float peak = 0;
    for (int64_t n; (n = decoder->read(block.data(), 8192)) > 0;)
        for (size_t i = 0; i < size_t(n) * size_t(decoder->channels()); ++i)
            peak = std::max(peak, std::fabs(block[i]));
    // The floor keeps a silent file from taking the logarithm of zero; it reads as -180 dB.
    return 20 * std::log10(std::max(double(peak), 1e-9));
}

} // namespace

bool writeDemoFile(const DemoFile& file, const std::string& root, std::string* error)
{
    const std::string path = root + "/" + file.relativePath();
    const Stereo mix = file.render();
    double ceiling = file.peakDB;
    for (int attempt = 0;; ++attempt) {
        // Mastering changes the sound in place, so each attempt starts from an untouched copy of
        // the mix.
        Stereo sound = mix;
        file.master(sound, ceiling);
        auto writer = audio::AudioFileWriter::create(path, audio::AudioFileWriter::Format::Mpeg4Aac, kRate, 2,
                                                     kDemoBitRate, error, {file.tags, true});
        if (!writer)
            return false;
        const float* channels[2] = {sound.left.data(), sound.right.data()};
        // The file has to be finished before it can be decoded below; finishing is skipped when
        // writing failed.
        if (!writer->write(channels, sound.frames(), error) || !writer->finish(error))
            return false;
        const auto peak = decodedPeakDB(path, error);
        if (!peak)
            return false;
        const double over = *peak - file.peakDB;
        // Up to 0.25 dB over the target is accepted. The fourth attempt is the last, and its file
        // is kept whatever its peak.
        if (over <= 0.25 || attempt == 3)
            return true;
        // The excess is measured against the target and taken off the current ceiling, so
        // corrections add up. With a target of -1 and a decoded peak of -0.4, the next attempt
        // masters to -1.6.
        ceiling -= over;
    }
}

} // namespace quorvane::demo
