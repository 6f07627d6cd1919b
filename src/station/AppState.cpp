#include "station/AppState.h"

#include "audio/device/PrivateOutputs.h"
#include "audio/device/SoundServer.h"
#include "core/AppPaths.h"
#include "scheduling/AutoDJ.h"
#include "streaming/AutoStart.h"
#include "carts/CartBank.h"
#include "carts/CartLoader.h"
#include "carts/CartTimerStore.h"
#include "carts/CuePlayer.h"
#include "control/ControlSurface.h"
#include "core/Brand.h"
#include "scheduling/ClockStore.h"
#include "core/Database.h"
#include "starter/DemoStation.h"
#include "core/Keychain.h"
#include "streaming/EngineFeed.h"
#include "library/LibraryStore.h"
#include "playout/NowPlayingCenter.h"
#include "playout/PlayoutEngine.h"
#include "scheduling/PlayoutEngineLink.h"
#include "core/StationDefaults.h"
#include "core/StorageStatus.h"
#include "playout/StationFXStore.h"
#include "voice/FastMicInput.h"
#include "voice/HeadphoneOut.h"
#include "voice/InputMeter.h"
#include "voice/LiveMic.h"
#include "voice/MicCapture.h"
#include "voice/MicRecorder.h"
#include "voice/StationIDProductionStore.h"
#include "voice/TakeFinisher.h"
#include "voice/VoiceFXStore.h"
#include "voice/VoiceMonitor.h"
#include "streaming/StreamingHub.h"
#include "scheduling/TimedEventStore.h"
#include "core/SettingsNotices.h"
#include "core/UserDefaults.h"
#include "library/WatchedFolderStore.h"
#include "station/StatusLog.h"

#include <QPointer>

namespace quorvane {

AppState::AppState() : AppState(Options{}) {}

AppState::AppState(Options options) : m_defaults(UserDefaults::standard())
{
    // The one-time settings copy runs before the defaults exist, so it sees only what the
    // user really set.
    Brand::migrateOldSettings();
    registerStationDefaults(m_defaults);
    m_db = std::make_unique<Database>(AppPaths::databasePath());
    m_storage = std::make_unique<StorageStatus>(*m_db);
    // The tracks are read on a worker while the rest of the station and its window are built.
    m_library = std::make_unique<LibraryStore>(*m_db, LibraryStore::TrackLoading::inBackground);
    m_clocks = std::make_unique<ClockStore>(*m_db);
    m_events = std::make_unique<TimedEventStore>(*m_db);
    m_watchedFolders = std::make_unique<WatchedFolderStore>(*m_db, *m_library);
    // Made empty: the connection itself waits until something first needs sound.
    m_soundServer = std::make_unique<audio::SoundServer>();
    PlayoutEngine::Options engineOptions;
    engineOptions.soundServer = m_soundServer.get();
    engineOptions.makeOutput = std::move(options.makeOutput);
    engineOptions.startTimer = options.startEngineTimer;
    engineOptions.defaults = &m_defaults;
    m_engine = std::make_unique<PlayoutEngine>(std::move(engineOptions));
    m_nowPlaying = std::make_unique<NowPlayingCenter>();
    // The Auto DJ builds its planner (cold-start grace 30 s) and installs the engine's hooks.
    m_engineLink = std::make_unique<PlayoutEngineLink>(*m_engine);
    m_dj =
        std::make_unique<AutoDJ>(*m_library, *m_clocks, *m_events, *m_engineLink, *m_nowPlaying, m_defaults);
    m_carts = std::make_unique<CartBank>(*m_engine, *m_db);
    // The pads' loads and dead-air cleans, kept here rather than on the cart wall so that a
    // clean finishing after a tab or skin change still reaches its pad.
    m_cartLoader = std::make_unique<CartLoader>(*m_carts);
    // The hub reads its settings, sets up the export and connects the auto-connect servers.
    m_engineFeed = std::make_unique<EngineFeed>(*m_engine);
    m_streaming = std::make_unique<StreamingHub>(*m_engineFeed, *m_nowPlaying);
    m_autoStart = std::make_unique<AutoStart>(*m_dj, *m_streaming);
    // The recorder records through the station's connection to the sound server, made when
    // the first take starts (if nothing needed sound before).
    m_recorder = std::make_unique<MicRecorder>(
        [sound = m_soundServer.get()]() -> audio::PulseContext& { return sound->connection(); });
    m_voiceFX = std::make_unique<VoiceFXStore>();
    const FastMicInput::DeviceFactory microphone =
        options.microphone
            ? std::move(options.microphone)
            : FastMicInput::pulseDevices(
                  [sound = m_soundServer.get()]() -> audio::PulseContext& { return sound->connection(); });
    m_liveMic = std::make_unique<LiveMic>(
        *m_engine, *m_voiceFX, std::make_shared<FastMicInput>(microphone),
        std::make_shared<MicCapture>(MicCapture::pulseDevices(
            [sound = m_soundServer.get()]() -> audio::PulseContext& { return sound->connection(); })));
    // Follows the station output from here on: a split of the air and headphones starts its
    // headphone graph shortly after launch.
    m_headphones = std::make_unique<HeadphoneOut>(
        *m_engine, audio::privatePulseOutputs(*m_soundServer, audio::StreamIdentity::headphones()));
    connectHeadphones(*m_liveMic, *m_headphones);
    // Keys and MIDI drive the station from here on: the key filter goes on the application and
    // every MIDI port there is is listened to.
    m_controls = std::make_unique<ControlSurface>(*m_dj, *m_engine, *m_liveMic, *m_carts, *m_nowPlaying);
    // The cart timers' 1 s check starts here and runs for the life of the station.
    m_cartTimers = std::make_unique<CartTimerStore>(*m_carts, *m_engine);
    m_takeFinisher = std::make_unique<TakeFinisher>();
    m_voiceMonitor = std::make_unique<VoiceMonitor>(
        *m_voiceFX, std::make_shared<FastMicInput>(microphone),
        audio::privatePulseOutputs(*m_soundServer, audio::StreamIdentity::voiceMonitor()));
    m_cuePlayer =
        std::make_unique<CuePlayer>(*m_engine, *m_soundServer, m_headphones.get(), m_voiceMonitor.get());
    // The stores of the later start-up steps go in above this one; the saved station
    // effects are applied here, before anything has played.
    m_stationFX = std::make_unique<StationFXStore>(m_engine->stationFX());
    m_inputMeter = std::make_unique<InputMeter>(std::make_shared<FastMicInput>(microphone));
    m_stationIDProduction = std::make_unique<StationIDProductionStore>();

    // The links that join the stores.
    QObject::connect(m_carts.get(), &CartBank::cartStarted, m_nowPlaying.get(),
                     &NowPlayingCenter::cartStarted);
    QObject::connect(m_carts.get(), &CartBank::cartEnded, m_nowPlaying.get(), &NowPlayingCenter::cartEnded);
    QObject::connect(m_library.get(), &LibraryStore::tracksDeleted, m_dj.get(), &AutoDJ::pruneQueue);
    // Deleting categories clears slot categories in the database; the clocks read them again.
    QObject::connect(m_library.get(), &LibraryStore::categoriesDeleted, m_clocks.get(), &ClockStore::reload);
    QObject::connect(m_clocks.get(), &ClockStore::planChanged, m_dj.get(),
                     [dj = m_dj.get()] { dj->rebuildAutoQueue(false); });
    m_statusLog = std::make_unique<StatusLog>(*m_engine, *m_watchedFolders, *m_streaming);
    // A password kept for this run only, for want of a keyring, is said once on the status line.
    PlayoutEngine* engine = m_engine.get();
    Keychain::showNoticeThrough(engine, [engine](const QString& notice) { engine->setStatus(notice); });
    // So is a settings file that can't be written, or was kept aside at start.
    SettingsNotices::showThrough(engine, [engine](const QString& notice) { engine->setStatus(notice); });

    // Last: the demo station, over every store it fills; its first-start offer runs once the
    // event loop turns, after the window is up. A station that could not be read only looks
    // empty: the demo would be set up over it (and take the offer the station never had).
    m_demoStation = std::make_unique<DemoStation>(*m_library, *m_clocks, *m_carts, *m_stationIDProduction);
    if (options.firstRunOffer && !m_db->isUnreadable())
        QMetaObject::invokeMethod(m_demoStation.get(), &DemoStation::installIfFirstRun, Qt::QueuedConnection);
}

AppState::~AppState() = default;

} // namespace quorvane
