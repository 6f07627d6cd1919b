/*
 * Checks which file is handed on for a finished recording: the raw take, the remembered result of
 * an earlier run, or the output of a new one. Effects and production run in the background, so the
 * tests drive the event loop until the completion arrives or processing stops. The tests share a
 * fixture with a one-second take and a half-second sting, and tell results apart by file name and
 * by length. Much of what they pin down concerns the cache, which must not hand out a file that
 * another run has since rewritten.
 */
#include "audio/file/AudioFiles.h"
#include "voice/TakeFinisher.h"

#include "support/TempStation.h"
#include "support/TestSignals.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace quorvane;
namespace sig = test::signals;

namespace {

constexpr int kRate = 44100;

// The station is declared first because the paths after it are built from it as the members are
// initialised.
struct Fixture {
    test::TempStation station;
    QString raw = station.path(".local/share/Quorvane/Recordings/Recording 2025-03-07 14-05-09.wav");
    QString sting = station.path(".local/share/Quorvane/Recordings/sting.wav");
    TakeFinisher finisher;

    Fixture()
    {
        EXPECT_TRUE(test::writeWav(raw, {sig::sine(300, 1.0, kRate, -12)}, kRate, true));
        EXPECT_TRUE(test::writeWav(sting, {sig::sine(900, 0.5, kRate, -12)}, kRate, true));
    }
    StationIDProduction withIntro() const
    {
        StationIDProduction p;
        p.intro = ProductionElement{sting, "Sting", 0, 0};
        return p;
    }
    QString sibling(const QString& ending) const
    {
        // Results lie beside the raw take and differ from it only in the ending, such as "
        // FX.m4a".
        return station.path(".local/share/Quorvane/Recordings/Recording 2025-03-07 14-05-09" + ending);
    }
    /// The seconds of audio in `file` as it reads now.
    static double seconds(const QString& file)
    {
        const auto channels = audio::AudioFiles::read(file.toStdString(), 0, 0, kRate);
        // A file that cannot be read counts as 0 seconds, which fails the length checks instead of
        // indexing an empty list.
        return channels.empty() ? 0 : double(channels[0].size()) / kRate;
    }

    /// Calls finalFile and runs the event loop until its completion (or a failure message).
    std::optional<QString> finish(bool useFX, const VoiceFXSettings& fx,
                                  const std::optional<StationIDProduction>& p, bool* immediate = nullptr)
    {
        std::optional<QString> got;
        finisher.finalFile(raw, useFX, fx, p, [&](const QString& file) { got = file; });
        // Taken before the event loop runs, so true means the completion was called inside
        // finalFile itself.
        if (immediate)
            *immediate = got.has_value();
        // A failed run never calls the completion, so waiting for that alone would last until the
        // timeout. The second condition ends the wait, and the empty result then tells the caller
        // that the run failed.
        EXPECT_TRUE(QTest::qWaitFor([&] { return got || !finisher.processing(); }, 30000));
        return got;
    }
};

} // namespace

TEST(TakeFinisher, DecidesBetweenTheRawTakeTheCacheAndANewRun)
{
    Fixture f;
    QSignalSpy changes(&f.finisher, &TakeFinisher::changed);
    VoiceFXSettings off;
    off.enabled = false;
    StationIDProduction disabled = f.withIntro();
    disabled.enabled = false;
    struct Case {
        const char* name;
        bool useFX;
        VoiceFXSettings fx;
        std::optional<StationIDProduction> production;
    };
    // Each case leaves nothing to do, by a different route: not asked for, switched off, or a
    // production that has no elements to add.
    const Case rawCases[] = {
        {"no effects, no production", false, VoiceFXSettings{}, std::nullopt},
        {"effects disabled", true, off, std::nullopt},
        {"production disabled", false, VoiceFXSettings{}, disabled},
        {"production without elements", false, VoiceFXSettings{}, StationIDProduction{}},
    };
    for (const Case& c : rawCases) {
        SCOPED_TRACE(c.name);
        bool immediate = false;
        EXPECT_EQ(f.finish(c.useFX, c.fx, c.production, &immediate), f.raw);
        EXPECT_TRUE(immediate) << "handed back before finalFile returns";
    }
    EXPECT_EQ(changes.count(), 0) << "no message, no background work";

    // A run, then the same again from the cache, without a message.
    QString shown;
    // The message is empty again by the time finish returns, so the last one shown has to be
    // caught while the run is under way.
    QObject::connect(&f.finisher, &TakeFinisher::changed, [&] {
        if (!f.finisher.message().isEmpty())
            shown = f.finisher.message();
    });
    EXPECT_EQ(f.finish(true, VoiceFXSettings{}, std::nullopt), f.sibling(" FX.m4a"));
    EXPECT_EQ(shown, "Processing voice…");
    EXPECT_TRUE(f.finisher.message().isEmpty());
    EXPECT_FALSE(f.finisher.processing());
    bool immediate = false;
    // The count must stay the same across the second call: a cache hit emits no change at all.
    const int before = changes.count();
    EXPECT_EQ(f.finish(true, VoiceFXSettings{}, std::nullopt, &immediate), f.sibling(" FX.m4a"));
    EXPECT_TRUE(immediate) << "a cache hit";
    EXPECT_EQ(changes.count(), before);

    // A changed field runs again, and so does a deleted result.
    VoiceFXSettings other;
    other.bassDB = 2;
    EXPECT_EQ(f.finish(true, other, std::nullopt, &immediate), f.sibling(" FX.m4a"));
    EXPECT_FALSE(immediate);
    // The settings still match here, so only the missing file can force the new run.
    ASSERT_TRUE(QFile::remove(f.sibling(" FX.m4a")));
    EXPECT_EQ(f.finish(true, other, std::nullopt, &immediate), f.sibling(" FX.m4a"));
    EXPECT_FALSE(immediate);
    EXPECT_TRUE(QFile::exists(f.sibling(" FX.m4a")));

    // Both: the effects file dressed as an ID, under both endings.
    EXPECT_EQ(f.finish(true, other, f.withIntro(), &immediate), f.sibling(" FX ID.m4a"));
    EXPECT_EQ(shown, "Processing voice and building the station ID…");
    ASSERT_TRUE(f.finisher.cache());
    EXPECT_EQ(f.finisher.cache()->out, f.sibling(" FX ID.m4a"));
    EXPECT_EQ(f.finisher.cache()->production, f.withIntro());
    StationIDProduction changed = f.withIntro();
    changed.introOverlap = 0.1;
    // The effects settings are the same as before; the production is part of what the cache
    // compares.
    EXPECT_EQ(f.finish(true, other, changed, &immediate), f.sibling(" FX ID.m4a"));
    EXPECT_FALSE(immediate) << "a changed production field runs again";
}

TEST(TakeFinisher, AFailedRunSaysWhyAndKeepsTheCache)
{
    Fixture f;
    ASSERT_TRUE(f.finish(true, VoiceFXSettings{}, std::nullopt));
    const auto cached = f.finisher.cache();
    ASSERT_TRUE(cached);

    StationIDProduction moved;
    moved.bed = ProductionElement{f.station.path("gone.wav"), "Morning Bed", 0, 0};
    // Effects are off in this run, so it does not touch the effects file the cache names, and the
    // cache survives the failure.
    EXPECT_FALSE(f.finish(false, VoiceFXSettings{}, moved)) << "no completion";
    EXPECT_FALSE(f.finisher.processing());
    EXPECT_EQ(f.finisher.message(),
              "Processing failed: Couldn't read “Morning Bed” — the file may have moved.");
    EXPECT_EQ(f.finisher.cache(), cached);

    // Effects with other settings (a reverb's 2.5 s tail) rewrite " FX.m4a" before the
    // production fails: the remembered result, whose file that was, is forgotten, so the first
    // settings are processed again rather than handed the reverberant file.
    VoiceFXSettings reverb;
    reverb.reverbOn = true;
    EXPECT_FALSE(f.finish(true, reverb, moved));
    // The one-second take plus 2.5 s of reverb gives 3.5 s. The effects step had finished before
    // the production failed.
    EXPECT_NEAR(Fixture::seconds(f.sibling(" FX.m4a")), 3.5, 0.05) << "the effects file of that run stays";
    EXPECT_FALSE(f.finisher.cache()) << "it named a file another run rewrote";
    // Starts as true so that the check below proves finish has set it.
    bool immediate = true;
    const std::optional<QString> again = f.finish(true, VoiceFXSettings{}, std::nullopt, &immediate);
    EXPECT_FALSE(immediate);
    ASSERT_TRUE(again);
    EXPECT_NEAR(Fixture::seconds(*again), 1.0, 0.05) << "what the first settings make";

    QFile::remove(f.raw);
    VoiceFXSettings other;
    // Settings not used before, so no remembered result can answer and the run has to read the
    // deleted take.
    other.airDB = 0;
    EXPECT_FALSE(f.finish(true, other, std::nullopt));
    EXPECT_EQ(f.finisher.message(), "Processing failed: Couldn't read the recording.");
}

// Two runs on the same take would write the same names, so the later one gets a number in its own.
TEST(TakeFinisher, OverlappingCallsEachGetTheirOwnFile)
{
    Fixture f;
    // The second call starts while the first runs. Each completion must find its own run's
    // whole file at the path it is given, not the other run's.
    struct Got {
        QString file;
        double seconds = 0;
    };
    std::vector<Got> got;
    // The length is read inside the completion, which shows that the file was whole at that moment
    // and not only once both runs were over.
    auto readNow = [&](const QString& file) { got.push_back({file, Fixture::seconds(file)}); };
    VoiceFXSettings first;
    VoiceFXSettings second;
    second.reverbOn = true; // 2.5 s of tail
    f.finisher.finalFile(f.raw, true, first, std::nullopt, readNow);
    // No event loop runs between the two calls, so the first completion cannot have been delivered
    // yet.
    f.finisher.finalFile(f.raw, true, second, f.withIntro(), readNow);
    EXPECT_TRUE(f.finisher.processing());
    ASSERT_TRUE(QTest::qWaitFor([&] { return got.size() == 2; }, 60000));
    EXPECT_FALSE(f.finisher.processing()) << "false once both runs are done";
    EXPECT_EQ(got[0].file, f.sibling(" FX.m4a"));
    EXPECT_EQ(got[1].file, f.sibling(" 2 FX ID.m4a")) << "numbered while the first run was under way";
    EXPECT_NEAR(got[0].seconds, 1.0, 0.05) << "the first run's take, without the second's reverb";
    EXPECT_NEAR(Fixture::seconds(f.sibling(" FX.m4a")), 1.0, 0.05) << "and it stays so";
    EXPECT_NEAR(Fixture::seconds(f.sibling(" 2 FX.m4a")), 3.5, 0.05) << "the second run's effects";
    // The 0.5 s sting less the 0.3 s overlap puts the voice at 0.2 s, so even the dry one-second
    // take would end at 1.2 s; the reverb makes it longer.
    EXPECT_GT(got[1].seconds, 1.2) << "the intro, then the voice from 0.2 s";
    ASSERT_TRUE(f.finisher.cache());
    EXPECT_EQ(f.finisher.cache()->out, got[1].file) << "the later run decides the cache";
    EXPECT_EQ(f.finisher.cache()->fx, second);

    // Once nothing runs, a new run uses the plain names again.
    VoiceFXSettings third;
    // Matches neither earlier run, so the cache cannot answer and the name comes from a new run.
    third.bassDB = 3;
    EXPECT_EQ(f.finish(true, third, std::nullopt), f.sibling(" FX.m4a"));
}
