/*
 * Records real takes from the fixture's microphone and checks the files left on disk with ffprobe,
 * besides what the recorder itself reports. A TempStation comes first, since the recordings folder
 * lies in its app folder, and a MicFeed supplies the sound. A take runs from startRecording() to
 * stopRecording(), which judges it and keeps or deletes its file. A take that was never stopped
 * leaves a marker beside its file, and the next MicRecorder to be built picks it up. The later
 * tests end takes in other ways: a killed process, a cut file and a full disk.
 */
#include "audio/file/AudioFileWriter.h"
#include "audio/file/Decoder.h"
#include "core/Clock.h"
#include "voice/MicRecorder.h"

#include "support/SmallDisk.h"
#include "support/TempStation.h"
#include "voice/InterruptedTakes.h"
#include "support/TestSignals.h"
#include "MicFeed.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

using namespace quorvane;
namespace sig = test::signals;

namespace {

// Tones are made at the rate MicFeed writes into its WAV; made at another rate they would play at
// the wrong pitch and length.
constexpr int kRate = test::MicFeed::kRate;

// White noise at a fixed peak, from a fixed seed.
test::Samples noise(double seconds, float peak)
{
    test::Samples s(size_t(seconds * kRate));
    uint32_t state = 99;
    for (float& v : s) {
        state = state * 1664525u + 1013904223u;
        // The upper 24 bits of the state, which a float holds exactly, are divided by 2^24 into 0
        // up to 1, stretched to -1 up to 1 and then scaled: upper bits of 0x800000 give 0.5 and so
        // a sample of 0. The multiplication above wraps at 32 bits, which is defined for unsigned
        // numbers.
        v = peak * (float(state >> 8) / float(1 << 24) * 2 - 1);
    }
    return s;
}

// Returns ffprobe's answer as key=value lines, such as codec_name=aac. If ffprobe can't run or
// can't read the file, those lines are absent and the callers' checks fail; probedDuration() then
// gives -1, which is under every lower bound.
QString probe(const QString& path)
{
    QProcess ffprobe;
    ffprobe.start("ffprobe",
                  {"-v", "error", "-show_entries", "stream=codec_name,channels,sample_rate:format=duration",
                   "-of", "default=nw=1", path});
    ffprobe.waitForFinished(10000);
    return QString::fromUtf8(ffprobe.readAllStandardOutput());
}

double probedDuration(const QString& probed)
{
    const auto match = QRegularExpression("duration=([0-9.]+)").match(probed);
    return match.hasMatch() ? match.captured(1).toDouble() : -1;
}

} // namespace

TEST(MicRecorder, MeterScaleRunsFromMinusSixtyToFullScale)
{
    // The scale is (dB + 60) / 60, held between 0 and 1: -30 gives 30 / 60 = 0.5, -70 and +3 are
    // clipped, and NaN reads as silence.
    const std::pair<float, float> cases[] = {{-30, 0.5f}, {-70, 0}, {-60, 0}, {0, 1}, {3, 1}, {NAN, 0}};
    for (const auto& [dB, value] : cases) {
        SCOPED_TRACE(dB);
        EXPECT_FLOAT_EQ(MicRecorder::meterValue(dB), value);
    }
}

TEST(MicRecorder, AToneBecomesAMonoAacTakeOfItsLength)
{
    test::TempStation station;
    test::MicFeed feed(station);
    MicRecorder recorder;
    EXPECT_EQ(recorder.inputName(), "Monitor of Micfeed");
    EXPECT_EQ(recorder.status(), "Press Monitor to check the microphone.");

    recorder.startRecording();
    ASSERT_EQ(recorder.mode(), MicRecorder::Mode::recording) << recorder.status().toStdString();
    EXPECT_EQ(recorder.status(), "Recording from Monitor of Micfeed — speak now.");
    feed.play(sig::sine(1000, 2.0, kRate, -12));
    ASSERT_TRUE(feed.waitUntilPlayed());
    EXPECT_GT(recorder.peakHold(), 0.75f) << "a -12 dBFS peak reads 0.8";
    const auto take = recorder.stopRecording();

    ASSERT_TRUE(take) << recorder.status().toStdString();
    EXPECT_EQ(recorder.finished(), take);
    EXPECT_EQ(recorder.mode(), MicRecorder::Mode::idle);
    EXPECT_EQ(recorder.level(), 0);
    EXPECT_EQ(QFileInfo(*take).absolutePath(), station.appFolder() + "/Recordings");
    EXPECT_TRUE(QRegularExpression(R"(^Recording \d{4}-\d\d-\d\d \d\d-\d\d-\d\d\.m4a$)")
                    .match(QFileInfo(*take).fileName())
                    .hasMatch())
        << QFileInfo(*take).fileName().toStdString();
    EXPECT_EQ(recorder.status(),
              QString::asprintf("Recorded %.0f s. Preview it, then save.", recorder.seconds()));

    const QString probed = probe(*take);
    EXPECT_TRUE(probed.contains("codec_name=aac")) << probed.toStdString();
    EXPECT_TRUE(probed.contains("channels=1")) << probed.toStdString();
    EXPECT_TRUE(probed.contains("sample_rate=44100")) << probed.toStdString();
    // The whole tone, and no more than the take's time (the fixture's monitor starts late).
    EXPECT_GT(probedDuration(probed), 1.95);
    EXPECT_LT(probedDuration(probed), recorder.seconds() + 0.1);

    recorder.discard();
    EXPECT_FALSE(QFile::exists(*take));
    EXPECT_FALSE(recorder.finished());
    EXPECT_EQ(recorder.status(), "Discarded.");
}

TEST(MicRecorder, JudgesEachTakeWhenItStops)
{
    test::TempStation station;
    test::MicFeed feed(station);
    MicRecorder recorder;
    struct Case {
        const char* name;
        std::function<void(const QString& path)> during;
        bool kept;
        QString status;
    };
    const std::vector<Case> cases = {
        {"no file", [](const QString& path) { QFile::remove(path); }, false,
         "Nothing was saved — the recorder produced no file."},
        {"next to nothing", [](const QString&) {}, false,
         "Nothing was recorded. The microphone produced no sound — press Monitor and check the meter moves "
         "when you speak."},
        {"large but silent",
         [&](const QString&) {
             // Below the meter's -60 dBFS floor, yet not digital zero: two seconds of noise give
             // the encoder real data to store, so the take is judged by its level and not by its
             // size.
             feed.play(noise(2.0, 0.0005f)); // about -66 dBFS
             ASSERT_TRUE(feed.waitUntilPlayed());
         },
         true, "Saved, but it looks silent — check the meter with Monitor before the next take."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the take of an earlier case, because a rejected take leaves the previous finished
        // one in place.
        recorder.setFinished(std::nullopt);
        recorder.startRecording();
        ASSERT_EQ(recorder.mode(), MicRecorder::Mode::recording);
        const QStringList files = QDir(MicRecorder::folder()).entryList({"*.m4a"}, QDir::Files, QDir::Time);
        ASSERT_FALSE(files.isEmpty());
        // Sorted newest first, so the first name is the take being written even if an earlier
        // case's file was kept.
        const QString path = QDir(MicRecorder::folder()).filePath(files.first());
        c.during(path);
        const auto take = recorder.stopRecording();
        EXPECT_EQ(take.has_value(), c.kept);
        EXPECT_EQ(recorder.finished().has_value(), c.kept);
        EXPECT_EQ(QFile::exists(path), c.kept);
        EXPECT_EQ(recorder.status(), c.status);
        EXPECT_FALSE(recorder.stopRecording()) << "nothing runs any more";
    }
}

TEST(MicRecorder, WarnsOnceAboutPureDigitalSilenceAfterTwoSeconds)
{
    test::TempStation station;
    test::MicFeed feed(station);
    MicRecorder recorder;
    const QString warning =
        "Pure silence from Monitor of Micfeed — check that the input isn't muted in the sound settings.";
    int warnings = 0;
    double warnedAt = -1;
    QString last;
    QObject::connect(&recorder, &MicRecorder::changed, [&] {
        // The signal can come again while the status stays the same, so only a switch to the
        // warning counts.
        if (recorder.status() == warning && last != warning) {
            ++warnings;
            warnedAt = recorder.seconds();
        }
        last = recorder.status();
    });
    // Nothing but the feed's zeros: the input delivers exact digital silence.
    recorder.startRecording();
    ASSERT_EQ(recorder.mode(), MicRecorder::Mode::recording);
    // Goes on for about a second after the warning, so a repeated one would be counted.
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.seconds() > 3.0; }, 10000));
    EXPECT_EQ(warnings, 1);
    EXPECT_GT(warnedAt, 2.0);
    EXPECT_LT(warnedAt, 2.4) << "at the first meter update past 2 s";
    EXPECT_EQ(recorder.status(), warning) << "the take goes on";
    EXPECT_EQ(recorder.mode(), MicRecorder::Mode::recording);
    recorder.stopRecording();
}

TEST(MicRecorder, TwoTakesBegunInOneSecondKeepBoth)
{
    test::TempStation station;
    test::MicFeed feed(station);
    // The clock stands still at this second, so both takes ask for the same file name.
    SimulatedClock clock(fromDateTime(QDateTime(QDate(2025, 3, 7), QTime(14, 5, 9))));
    MicRecorder recorder;

    recorder.startRecording();
    feed.play(sig::sine(800, 1.0, kRate, -12));
    ASSERT_TRUE(feed.waitUntilPlayed());
    const auto first = recorder.stopRecording();
    ASSERT_TRUE(first) << recorder.status().toStdString();
    EXPECT_EQ(QFileInfo(*first).fileName(), "Recording 2025-03-07 14-05-09.m4a");

    // The same second again: the new take gets a name of its own, and judging it (too small)
    // deletes only itself.
    recorder.startRecording();
    const QString second = MicRecorder::folder() + "/Recording 2025-03-07 14-05-09 2.m4a";
    EXPECT_TRUE(QFile::exists(second));
    EXPECT_FALSE(recorder.stopRecording());
    EXPECT_FALSE(QFile::exists(second));
    EXPECT_TRUE(QFile::exists(*first));
    EXPECT_EQ(recorder.finished(), first) << "the earlier good take is still the finished one";
}

TEST(MicRecorder, DiscardDeletesOnlyInsideTheRecordingsFolder)
{
    test::TempStation station;
    MicRecorder recorder;
    const QString foreign = station.path("Music/keep.m4a");
    QFile file(foreign);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("mine");
    file.close();
    // Makes a file from the Music folder the recorder's finished take. discard() then has to
    // forget it without deleting it, since only files in the recordings folder are its own.
    recorder.setFinished(foreign);
    recorder.discard();
    EXPECT_TRUE(QFile::exists(foreign));
    EXPECT_FALSE(recorder.finished());
}

TEST(MicRecorder, WithoutASoundServerNoTakeStartsAndNoFileIsLeft)
{
    test::TempStation station;
    const QByteArray saved = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:/nonexistent/quorvane-no-server");
    MicRecorder recorder;
    EXPECT_EQ(recorder.inputName(), "No input device");
    recorder.startRecording();
    // Put back as soon as the start has failed, so the tests that follow in this process find the
    // server again.
    qputenv("PULSE_SERVER", saved);
    EXPECT_EQ(recorder.mode(), MicRecorder::Mode::idle);
    EXPECT_EQ(recorder.status(),
              "The microphone refused to start. Check it is selected in the sound settings.");
    // Hidden files are listed as well, so a leftover whose name begins with a dot would be
    // noticed.
    EXPECT_TRUE(QDir(MicRecorder::folder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_FALSE(recorder.stopRecording());
}

// The recorder of a station that is killed mid-take: the next test starts it in a process of
// its own and kills it. It records in the station its environment names, and never ends.
TEST(MicRecorder, DISABLED_RecordsUntilKilled)
{
    MicRecorder recorder;
    recorder.startRecording();
    ASSERT_EQ(recorder.mode(), MicRecorder::Mode::recording) << recorder.status().toStdString();
    std::puts("recording");
    // Written to a pipe, stdout is buffered, and without the flush the parent would wait in vain
    // for this line.
    std::fflush(stdout);
    // Records until the parent kills it; the wait never ends by itself.
    (void)QTest::qWaitFor([] { return false; }, 60000);
}

TEST(MicRecorder, ATakeKilledMidwayPlaysAtTheNextStart)
{
    test::TempStation station;
    test::MicFeed feed(station);
    QProcess station1;
    // Starts this same test program again for the disabled test alone, which gtest skips unless
    // told otherwise. The child inherits the environment, and with it the station to record in.
    station1.start(
        QCoreApplication::applicationFilePath(),
        {"--gtest_filter=MicRecorder.DISABLED_RecordsUntilKilled", "--gtest_also_run_disabled_tests"});
    // The tone starts only after the child reports that it records, or its beginning would be
    // lost.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return station1.readAllStandardOutput().contains("recording"); }, 10000));
    feed.play(sig::sine(1000, 3.0, kRate, -12));
    ASSERT_TRUE(feed.waitUntilPlayed());
    station1.kill(); // SIGKILL: nothing of the take is finished
    ASSERT_TRUE(station1.waitForFinished(5000));

    // The recovery happens in the constructor: the interrupted take is the finished one without
    // any further call.
    MicRecorder next;
    ASSERT_TRUE(next.finished()) << next.status().toStdString();
    EXPECT_GT(probedDuration(probe(*next.finished())), 1.5) << "the seconds before the kill play";
    EXPECT_TRUE(InterruptedTakes::find(MicRecorder::folder()).isEmpty());
}

TEST(MicRecorder, ATakeCutShortByACrashIsFoundAtTheNextStartAndKeptWhereItPlays)
{
    test::TempStation station;
    test::MicFeed feed(station);
    QString take;
    QByteArray onDisk;
    {
        MicRecorder recorder;
        recorder.startRecording();
        ASSERT_EQ(recorder.mode(), MicRecorder::Mode::recording) << recorder.status().toStdString();
        feed.play(sig::sine(1000, 3.0, kRate, -12));
        ASSERT_TRUE(feed.waitUntilPlayed());
        // What a crash now would leave: the file as it stands, its marker beside it.
        take =
            QDir(MicRecorder::folder()).filePath(QDir(MicRecorder::folder()).entryList({"*.m4a"}).value(0));
        QFile f(take);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Copied while the take still runs, so these are the bytes without whatever a proper stop
        // would add.
        onDisk = f.readAll();
        recorder.stopRecording();
        // The real take is stopped and its file removed; the crash is then rebuilt from the copy.
        recorder.discard();
    }
    // Cut inside its last fragment, as a crash amid a write leaves it.
    QFile f(take);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(onDisk.left(onDisk.size() - 700));
    f.close();
    // The marker is what tells the next recorder that this take was never stopped.
    ASSERT_TRUE(InterruptedTakes::mark(take));
    // One that crashed before anything reached its file.
    const QString empty = QDir(MicRecorder::folder()).filePath("Recording 2026-01-02 03-04-05.m4a");
    QFile header(empty);
    ASSERT_TRUE(header.open(QIODevice::WriteOnly));
    header.write(onDisk.left(44));
    header.close();
    ASSERT_TRUE(InterruptedTakes::mark(empty));

    MicRecorder next;
    EXPECT_EQ(next.finished(), take) << next.status().toStdString();
    EXPECT_GT(probedDuration(probe(take)), 1.5) << "the seconds before the crash play";
    // Our own reader too, to a clean end at the cut.
    auto decoder = audio::Decoder::open(QFile::encodeName(take).toStdString());
    ASSERT_TRUE(decoder);
    std::vector<float> block(4096);
    int64_t frames = 0, got = 0;
    while ((got = decoder->read(block.data(), 4096)) > 0)
        frames += got;
    // The loop would also end on a negative result; only 0 shows that the cut reads as the end of
    // the file.
    EXPECT_EQ(got, 0);
    EXPECT_GT(frames, kRate * 3 / 2);
    EXPECT_FALSE(QFile::exists(empty));
    EXPECT_TRUE(InterruptedTakes::find(MicRecorder::folder()).isEmpty());
    EXPECT_TRUE(next.status().contains("cut short")) << next.status().toStdString();
}

/// A take whose disk fills halfway: a real small tmpfs over the recordings folder, filled,
/// or the writer's seam that fails every write as a full disk does.
class TakeOnAFullDisk : public ::testing::TestWithParam<std::string> {};

TEST_P(TakeOnAFullDisk, StopsTheTakeAtOnceAndKeepsWhatWasRecorded)
{
    test::TempStation station;
    // Only the one the parameter asks for is filled in. Both are declared before the recorder, so
    // they outlive it.
    std::optional<test::SmallDisk> disk;
    std::optional<audio::AudioFileWriter::FullDiskForTesting> failing;
    if (GetParam() == "tmpfs") {
        // Mounted before the recorder opens its file, which would otherwise lie in the folder
        // underneath the mount.
        disk.emplace(MicRecorder::folder());
        if (!disk->mounted())
            GTEST_SKIP() << "a tmpfs can't be mounted here; the writer's seam covers the same path";
    }
    test::MicFeed feed(station);
    MicRecorder recorder;
    recorder.startRecording();
    ASSERT_EQ(recorder.mode(), MicRecorder::Mode::recording) << recorder.status().toStdString();
    feed.play(sig::sine(1000, 2.5, kRate, -12));
    // The first tone is played out before the disk fills, so there is something to keep: at least
    // 1.5 s of its 2.5 s must play afterwards.
    ASSERT_TRUE(feed.waitUntilPlayed());
    if (disk)
        disk->fill();
    else
        failing.emplace();
    feed.play(sig::sine(1000, 5.0, kRate, -12));
    // Nothing here calls stopRecording(): the recorder has to return to idle by itself when a
    // write fails.
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.mode() == MicRecorder::Mode::idle; }, 4000))
        << "the take goes on though nothing reaches the disk";
    EXPECT_TRUE(recorder.status().startsWith("Recording error: ")) << recorder.status().toStdString();
    ASSERT_TRUE(recorder.finished()) << recorder.status().toStdString();
    if (disk)
        disk->makeRoom();
    EXPECT_GT(probedDuration(probe(*recorder.finished())), 1.5);
    EXPECT_TRUE(InterruptedTakes::find(MicRecorder::folder()).isEmpty());
}

// The parameter also becomes part of the test's name, so it may contain only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Disks, TakeOnAFullDisk, ::testing::Values("writerSeam", "tmpfs"),
                         [](const auto& info) { return info.param; });
