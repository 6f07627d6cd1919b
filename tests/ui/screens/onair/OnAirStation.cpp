/*
 * Builds a complete on-air station for a test: real stores on a database in the station's own
 * folder, and a playout engine without a timer that renders to an offline output. The constructor
 * works upwards from the database, since each later object takes references to earlier ones, and
 * the destructor takes them down from the other end. The helpers then put tracks, WAV files and a
 * music clock into that station, so a test can drive the queue and the engine without sound
 * hardware.
 */
#include "OnAirStation.h"

#include "Screenshots.h"
#include "audio/device/OfflineOutput.h"
#include "core/StationDefaults.h"
#include "core/UserDefaults.h"
#include "support/TestSignals.h"
#include "support/LibraryTracks.h"

namespace quorvane::test {

namespace {
constexpr int kRate = 48000;
}

Date OnAirStation::at(int hour, int minute, double second)
{
    return fromDateTime(QDateTime(QDate(2026, 12, 14), QTime(hour, minute))) + second;
}

OnAirStation::OnAirStation()
{
    resetSkin();
    // Registered before the stores and the engine are built, so a default read during their
    // construction is already there.
    registerStationDefaults(UserDefaults::standard());
    db = std::make_unique<Database>(station.path("radio.sqlite"));
    library = std::make_unique<LibraryStore>(*db);
    clocks = std::make_unique<ClockStore>(*db);
    events = std::make_unique<TimedEventStore>(*db);
    PlayoutEngine::Options options;
    options.startTimer = false;
    options.makeOutput = [](audio::Graph& g, const QString&) {
        return std::unique_ptr<audio::Output>(std::make_unique<audio::OfflineOutput>(g));
    };
    engine = std::make_unique<PlayoutEngine>(std::move(options));
    nowPlaying = std::make_unique<NowPlayingCenter>();
    link = std::make_unique<PlayoutEngineLink>(*engine);
    dj = std::make_unique<AutoDJ>(*library, *clocks, *events, *link, *nowPlaying);
    bank = std::make_unique<CartBank>(*engine, *db);
    // Carts reach the now-playing data only through these two connections; the bank is not given
    // the center itself.
    QObject::connect(bank.get(), &CartBank::cartStarted, nowPlaying.get(), &NowPlayingCenter::cartStarted);
    QObject::connect(bank.get(), &CartBank::cartEnded, nowPlaying.get(), &NowPlayingCenter::cartEnded);
    timers = std::make_unique<CartTimerStore>(*bank, *engine);
    sound = std::make_unique<audio::SoundServer>();
    cue = std::make_unique<CuePlayer>(*engine, *sound);
}

OnAirStation::~OnAirStation()
{
    // This is the order the members would be destroyed in anyway. Spelling it out lets resetSkin()
    // run once these objects are gone, while the simulated clock and the station folder still
    // exist.
    cue.reset();
    sound.reset();
    timers.reset();
    bank.reset();
    dj.reset();
    link.reset();
    nowPlaying.reset();
    engine.reset();
    events.reset();
    clocks.reset();
    library.reset();
    db.reset();
    resetSkin();
}

Track OnAirStation::addTrack(const QString& title, const QString& artist, double seconds, TrackType type,
                             std::optional<int64_t> category, bool tone)
{
    const QString path = station.path("music/" + title + ".wav");
    // Without a tone the track still gets this path, but no file is written there.
    if (tone && !writeWav(path, {signals::sine(440, seconds, 8000, -12)}, 8000))
        ADD_FAILURE() << "could not write " << path.toStdString();
    return test::insertTrack(*library, path, title, artist, seconds, type, category);
}

QString OnAirStation::audioFile(const QString& name, std::initializer_list<double> parts)
{
    Samples samples;
    // The sign picks the signal: {1, -0.5} gives 48000 samples of sine followed by 24000 of
    // silence.
    for (double part : parts)
        samples = signals::concat(samples, part > 0 ? signals::sine(440, part, kRate, -12)
                                                    : signals::silence(-part, kRate));
    const QString path = station.path(name + ".wav");
    if (!writeWav(path, {samples}, kRate))
        ADD_FAILURE() << "could not write " << path.toStdString();
    return path;
}

void OnAirStation::scheduleMusic()
{
    ClockSlot slot;
    slot.kind = SlotKind::rotation;
    slot.type = TrackType::music;
    slot.untilSeconds = 3600;
    const std::optional<int64_t> id = clocks->createClock(QStringLiteral("Music"), {slot});
    // An ASSERT here leaves only this helper, so the calling test carries on after the failure.
    ASSERT_TRUE(id.has_value());
    // Day 0 is Monday, so this hour is the one the simulated clock starts in.
    ASSERT_TRUE(clocks->write(*id, 0, 10));
}

} // namespace quorvane::test
