#pragma once

namespace quorvane {

namespace audio {
class SoundServer;
}

class AutoDJ;
class AutoStart;
class CartBank;
class CartLoader;
class CartTimerStore;
class ClockStore;
class ControlSurface;
class CuePlayer;
class DemoStation;
class HeadphoneOut;
class InputMeter;
class LibraryStore;
class LiveMic;
class MasterMeterState;
class MicRecorder;
class MixerState;
class NowPlayingCenter;
class OutputChoice;
class PlayoutEngine;
class StationFXStore;
class StationIDProductionStore;
class StorageStatus;
class StreamingHub;
class TakeFinisher;
class TimedEventStore;
class VoiceFXStore;
class VoiceMonitor;
class WatchedFolderStore;

/// What the screens may show and drive: the station's stores, by reference, filled by the
/// program from its station root. Screens read them and call their public methods; they
/// never see the root itself, the database or the audio graph, and the engine only
/// read-only. The program fills it with designated initialisers, so a new member is one
/// line here and one line there.
struct StationStores {
    LibraryStore& library;
    ClockStore& clocks;
    TimedEventStore& events;
    WatchedFolderStore& watchedFolders;
    /// The engine's published state and signals, read-only; what of it a screen may change
    /// is handed over as the three below.
    const PlayoutEngine& engine;
    /// The station's faders and mutes.
    MixerState& mixer;
    /// The station meter, whose peak readout the operator resets.
    MasterMeterState& masterMeter;
    /// Which device the station plays to.
    OutputChoice& outputChoice;
    NowPlayingCenter& nowPlaying;
    AutoDJ& dj;
    StreamingHub& streaming;
    AutoStart& autoStart;
    StationFXStore& stationFX;
    CartBank& carts;
    CartLoader& cartLoader;
    CartTimerStore& cartTimers;
    ControlSurface& controls;
    CuePlayer& cuePlayer;
    LiveMic& liveMic;
    VoiceFXStore& voiceFX;
    MicRecorder& recorder;
    TakeFinisher& takeFinisher;
    InputMeter& inputMeter;
    StationIDProductionStore& stationIDProduction;
    DemoStation& demoStation;
    VoiceMonitor& voiceMonitor;
    /// For the screens' own previews, which play apart from the station's graph.
    audio::SoundServer& soundServer;
    HeadphoneOut& headphones;
    /// Where the station database lives and what is wrong with it, if anything.
    StorageStatus& storage;
};

} // namespace quorvane
