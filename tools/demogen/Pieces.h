#pragma once

#include "Sound.h"

namespace quorvane::demo {

/// The station's short pieces: jingles, sweepers and the bed under the station IDs.
namespace pieces {

/// About 2.6 s: a bright major arpeggio of bells that rings out.
Stereo jingleBright();
/// About 5 s: a pad swells under a rising line and lands on a chord with a hit.
Stereo jingleHorizon();
/// About 4 s: two bars of drums and stabs, then a hit.
Stereo jinglePulse();
/// About 7 s: a slow minor arpeggio of plucked strings over a low note, in a large room.
Stereo jingleNight();

/// About 2.5 s: a rising noise and tone sweep that ends on a hit.
Stereo sweeperRise();
/// About 2 s: a falling sweep.
Stereo sweeperFall();
/// About 1.6 s: a quick rush of air past the listener.
Stereo sweeperWhoosh();
/// About 4 s: a riser, a hit and a low drop.
Stereo sweeperDrop();

/// Beats per minute and bars of the bed: 8 bars at 96 = 20 s.
constexpr double kBedBpm = 96;
constexpr int kBedBars = 8;
/// Soft pad chords over a light pulse, at one level throughout, with no fades: its end runs
/// into its start without a seam, room and all, so it can loop under a voice of any length.
Stereo stationIDBed();

} // namespace pieces

} // namespace quorvane::demo
