#pragma once

#include "Sound.h"

#include "audio/file/AudioFileWriter.h"

#include <functional>
#include <string>
#include <vector>

namespace quorvane::demo {

/// One file of the demo station's audio: where it goes below the demo folder, its tags and
/// the code that makes its sound.
struct DemoFile {
    std::string folder; // "Music", "Jingles", "Sweepers" or "Beds"
    std::string name;   // the file name with its extension
    audio::AudioFileWriter::Tags tags;
    /// The loudest sample aimed at, in the file as it decodes.
    double peakDB;
    /// The sound before its level is set, and what sets it with a given sample ceiling.
    std::function<Stereo()> render;
    std::function<void(Stereo&, double ceilingDB)> master;

    std::string relativePath() const { return folder + "/" + name; }
};

/// The folders the demo audio fills, below its own folder "DemoStation".
const std::vector<std::string>& demoFolders();
/// Every file of the demo audio: six songs, four jingles, four sweepers and the bed.
const std::vector<DemoFile>& demoCatalog();

/// AAC-LC at this rate, 44.1 kHz stereo: the whole demo comes to about 20 MB.
constexpr int64_t kDemoBitRate = 96000;

/// Renders the file and writes it below `root` (whose folder must exist). An encoded peak
/// comes out above the sample peak that went in (by up to 2 dB where the limiter works
/// hard), so the file is read back and, when its peak lands too high, mastered again under a
/// lower ceiling. False with a plain-English *error when it cannot be written or read back.
bool writeDemoFile(const DemoFile& file, const std::string& root, std::string* error);

} // namespace quorvane::demo
