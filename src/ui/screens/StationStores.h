#pragma once

namespace quorvane {

class AutoDJ;
class AutoStart;
class ClockStore;
class LibraryStore;
class NowPlayingCenter;
class PlayoutEngine;
class StationFXStore;
class StreamingHub;
class TimedEventStore;
class WatchedFolderStore;

/// What the screens may show and drive: the station's stores, by reference, filled by the
/// program from its station root. Screens read them and call their public methods; they
/// never see the root itself, the database or the audio graph.
struct StationStores {
    LibraryStore& library;
    ClockStore& clocks;
    TimedEventStore& events;
    WatchedFolderStore& watchedFolders;
    PlayoutEngine& engine;
    NowPlayingCenter& nowPlaying;
    AutoDJ& dj;
    StreamingHub& streaming;
    AutoStart& autoStart;
    StationFXStore& stationFX;
};

} // namespace quorvane
