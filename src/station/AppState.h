#pragma once

#include "playout/PlayoutEngine.h"
#include "voice/FastMicInput.h"

#include <memory>

namespace quorvane {

namespace audio {
class SoundServer;
}

class AutoDJ;
class AutoStart;
class CartBank;
class CartLoader;
class CartTimerStore;
class ControlSurface;
class CuePlayer;
class DemoStation;
class EngineFeed;
class ClockStore;
class Database;
class LibraryStore;
class MicRecorder;
class NowPlayingCenter;
class PlayoutEngine;
class PlayoutEngineLink;
class StreamingHub;
class TakeFinisher;
class StationFXStore;
class StationIDProductionStore;
class StatusLog;
class StorageStatus;
class UserDefaults;
class TimedEventStore;
class VoiceFXStore;
class LiveMic;
class HeadphoneOut;
class VoiceMonitor;
class InputMeter;
class WatchedFolderStore;

/// The root of the running station: it builds every store once, in a fixed order where
/// each may rely on those before it, owns them for the life of the process and hands them
/// to the views. Building never fails: a store that meets a problem says so in its own
/// status text. Main thread.
class AppState {
public:
    /// How the station starts. The defaults are the running program's, but for the first
    /// start's offer (the demo station sets itself up in an empty station), which the
    /// program asks for and a station built for a test or a tool does not; such a station
    /// may also run without a sound card and without real time.
    struct Options {
        bool firstRunOffer = false; // never made over a station whose database can't be read
        /// The station output; null: the sound server's sinks, else the null output.
        PlayoutEngine::OutputFactory makeOutput;
        /// Off: the engine does not tick by itself; its owner calls tick().
        bool startEngineTimer = true;
        /// The presenter's microphone; null: the sound server's sources.
        FastMicInput::DeviceFactory microphone;
    };

    AppState();
    explicit AppState(Options options);
    ~AppState();
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    /// The settings every store of this station reads and writes.
    UserDefaults& defaults() const { return m_defaults; }
    /// The database's path and problem, as the screens show them.
    StorageStatus& storage() const { return *m_storage; }
    LibraryStore& library() const { return *m_library; }
    ClockStore& clocks() const { return *m_clocks; }
    TimedEventStore& events() const { return *m_events; }
    WatchedFolderStore& watchedFolders() const { return *m_watchedFolders; }
    /// The one connection to the sound server, for every graph that plays or records.
    audio::SoundServer& soundServer() const { return *m_soundServer; }
    PlayoutEngine& engine() const { return *m_engine; }
    NowPlayingCenter& nowPlaying() const { return *m_nowPlaying; }
    AutoDJ& dj() const { return *m_dj; }
    CartBank& carts() const { return *m_carts; }
    CartLoader& cartLoader() const { return *m_cartLoader; }
    ControlSurface& controls() const { return *m_controls; }
    CartTimerStore& cartTimers() const { return *m_cartTimers; }
    CuePlayer& cuePlayer() const { return *m_cuePlayer; }
    StreamingHub& streaming() const { return *m_streaming; }
    AutoStart& autoStart() const { return *m_autoStart; }
    MicRecorder& recorder() const { return *m_recorder; }
    VoiceFXStore& voiceFX() const { return *m_voiceFX; }
    LiveMic& liveMic() const { return *m_liveMic; }
    HeadphoneOut& headphones() const { return *m_headphones; }
    TakeFinisher& takeFinisher() const { return *m_takeFinisher; }
    VoiceMonitor& voiceMonitor() const { return *m_voiceMonitor; }
    StationFXStore& stationFX() const { return *m_stationFX; }
    InputMeter& inputMeter() const { return *m_inputMeter; }
    StationIDProductionStore& stationIDProduction() const { return *m_stationIDProduction; }
    DemoStation& demoStation() const { return *m_demoStation; }

private:
    /// The tests' way to the database the stores share; the views never get it.
    friend struct AppStateTestAccess;
    Database& db() const { return *m_db; }

    // The stores, declared in the order they are built, so they are destroyed in reverse
    // and each goes before those it was given.
    UserDefaults& m_defaults;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<StorageStatus> m_storage;
    std::unique_ptr<LibraryStore> m_library;
    std::unique_ptr<ClockStore> m_clocks;
    std::unique_ptr<TimedEventStore> m_events;
    std::unique_ptr<WatchedFolderStore> m_watchedFolders;
    std::unique_ptr<audio::SoundServer> m_soundServer;
    std::unique_ptr<PlayoutEngine> m_engine;
    std::unique_ptr<NowPlayingCenter> m_nowPlaying;
    /// What the Auto DJ drives of the engine; it goes after the Auto DJ, before the engine.
    std::unique_ptr<PlayoutEngineLink> m_engineLink;
    std::unique_ptr<AutoDJ> m_dj;
    std::unique_ptr<CartBank> m_carts;
    std::unique_ptr<CartLoader> m_cartLoader;
    /// The engine's PCM fan-out as the streams read it; it outlives the hub that uses it.
    std::unique_ptr<EngineFeed> m_engineFeed;
    std::unique_ptr<StreamingHub> m_streaming;
    std::unique_ptr<AutoStart> m_autoStart;
    std::unique_ptr<MicRecorder> m_recorder;
    std::unique_ptr<VoiceFXStore> m_voiceFX;
    std::unique_ptr<LiveMic> m_liveMic;
    std::unique_ptr<HeadphoneOut> m_headphones;
    std::unique_ptr<ControlSurface> m_controls;
    std::unique_ptr<CartTimerStore> m_cartTimers;
    std::unique_ptr<TakeFinisher> m_takeFinisher;
    std::unique_ptr<VoiceMonitor> m_voiceMonitor;
    std::unique_ptr<CuePlayer> m_cuePlayer;
    std::unique_ptr<StationFXStore> m_stationFX;
    std::unique_ptr<InputMeter> m_inputMeter;
    std::unique_ptr<StationIDProductionStore> m_stationIDProduction;
    std::unique_ptr<DemoStation> m_demoStation;
    /// Writes the stores' status texts to standard error; goes first, before the stores.
    std::unique_ptr<StatusLog> m_statusLog;
};

} // namespace quorvane
