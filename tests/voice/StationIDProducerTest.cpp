/*
 * Checks how a spoken recording is mixed with an intro, a bed and an outro into one stereo file,
 * and how the recipe for that mix is stored. To judge a mix, the tests write synthetic tones into
 * a temporary station, call produce, decode the result and measure where each channel sounds or
 * how loud one frequency is. Giving the ingredients their own channels or frequencies is what lets
 * a finished mix be taken apart again. Looping and edge trimming run directly on sample arrays,
 * where exact values can be compared.
 */
#include "audio/file/AudioFiles.h"
#include "audio/file/Decoder.h"
#include "core/UserDefaults.h"
#include "voice/StationIDProducer.h"
#include "voice/StationIDProductionStore.h"
#include "voice/VoiceFX.h"

#include "support/TempStation.h"
#include "support/TestSignals.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

using namespace quorvane;
using test::Samples;
namespace sig = test::signals;

namespace {

// The literal sample counts further down depend on this rate: 882 samples are 20 ms and 6615 are
// 150 ms.
constexpr int kRate = 44100;

// The stings and the bed as the tests lay them out: each on the channels named, so the
// written file shows where each one lies.
struct Files {
    // Held by reference, so the station must outlive this object.
    test::TempStation& station;

    QString write(const QString& name, const std::vector<Samples>& channels) const
    {
        // The name alone decides the path, so writing the same name again replaces the file. The
        // tests that loop over cases reuse "voice" this way.
        const QString path = station.path(".local/share/Quorvane/Recordings/" + name + ".wav");
        EXPECT_TRUE(test::writeWav(path, channels, kRate, true));
        return path;
    }
    ProductionElement element(const QString& name, const std::vector<Samples>& channels) const
    {
        // With both cue values at 0 the tests expect the element to play whole.
        return {write(name, channels), name, 0, 0};
    }
};

Samples tone(double seconds, double hz = 1000, double peak = 0.3)
{
    // The peak is given as a linear amplitude but sine takes decibels: 0.3 becomes about -10.5 dB.
    return sig::sine(hz, seconds, kRate, 20 * std::log10(peak));
}

struct Written {
    Samples left, right;
};

Written readStereo(const QString& path)
{
    const auto channels = audio::AudioFiles::read(path.toStdString(), 0, 0, kRate);
    // A non-fatal check, so the function must still return before it indexes a channel that is not
    // there.
    EXPECT_EQ(channels.size(), 2u) << "a station ID is stereo";
    if (channels.size() < 2)
        return {};
    return {channels[0], channels[1]};
}

// The spans where a channel sounds (5 ms windows above -60 dBFS RMS), in seconds.
std::vector<std::pair<double, double>> soundingSpans(const Samples& s)
{
    // Integer division gives 220 samples, a shade under 5 ms. Span edges are therefore only known
    // to the nearest window, which the tolerances of the timeline test allow for.
    const size_t window = kRate / 200;
    std::vector<std::pair<double, double>> spans;
    bool on = false;
    // A last piece shorter than a window is not measured.
    for (size_t at = 0; at + window <= s.size(); at += window) {
        const bool loud = sig::rmsDB(s, at, at + window) > -60;
        if (loud && !on)
            spans.push_back({double(at) / kRate, 0});
        if (!loud && on)
            spans.back().second = double(at) / kRate;
        on = loud;
    }
    // Sound that runs up to the end never meets a quiet window to close its span, so the span ends
    // with the file.
    if (on)
        spans.back().second = double(s.size()) / kRate;
    return spans;
}

// The level in dB of one frequency over a window (a single DFT bin).
double levelAt(const Samples& s, double hz, double from, double to)
{
    std::complex<double> sum;
    const size_t a = size_t(from * kRate), b = size_t(to * kRate);
    for (size_t i = a; i < b && i < s.size(); ++i)
        sum += double(s[i]) * std::polar(1.0, -2 * M_PI * hz * double(i) / kRate);
    // A sine of peak A sums to about A * N / 2 over N samples, so doubling and dividing by N gives
    // its peak back: 0.5 reads as -6 dB. The division uses the window asked for, so samples past
    // the end count as silence.
    return 20 * std::log10(std::abs(sum) * 2 / double(b - a));
}

StationIDProduction recipe()
{
    return StationIDProduction{};
}

} // namespace

TEST(StationIDProducer, LaysOutTheTimeline)
{
    test::TempStation station;
    const Files files{station};
    const Samples silent2 = sig::silence(2.0, kRate);
    struct Span {
        double from, to;
    };
    struct Case {
        const char* name;
        double voiceSeconds;
        std::optional<ProductionElement> intro, bed, outro;
        std::vector<Span> left, right; // where each channel sounds
        double length;
    };
    // The intro and outro sound on the left, the bed on the right, the voice on both.
    const auto intro2 = files.element("intro", {tone(2.0, 300), silent2});
    const auto shortIntro = files.element("short intro", {tone(0.2, 300), sig::silence(0.2, kRate)});
    const auto bed = files.element("bed", {sig::silence(20, kRate), tone(20, 2000, 0.5)});
    const auto outro = files.element("outro", {tone(1.5, 5000), sig::silence(1.5, kRate)});
    // The expected times follow from the default recipe. In the last case the voice overlaps the
    // 2.0 s intro by 0.3 s, which puts the bed's start at 1.7; the 1.2 s lead-in puts the voice at
    // 2.9 and its 5 s end at 7.9. The bed's 1.8 s tail ends at 9.7, and the outro comes in 0.6 s
    // before that, at 9.1, to finish at 10.6. A short intro cannot pull the voice before 0: 0.2 -
    // 0.3 is held at 0.
    const std::vector<Case> cases = {
        {"no elements", 1.0, {}, {}, {}, {{0, 1.0}}, {{0, 1.0}}, 1.0},
        {"intro only", 1.0, intro2, {}, {}, {{0, 2.7}}, {{1.7, 2.7}}, 2.7},
        {"intro shorter than its overlap", 1.0, shortIntro, {}, {}, {{0, 1.0}}, {{0, 1.0}}, 1.0},
        {"bed only", 1.0, {}, bed, {}, {{1.2, 2.2}}, {{0, 4.0}}, 4.0},
        {"all three", 5.0, intro2, bed, outro, {{0, 2.0}, {2.9, 7.9}, {9.1, 10.6}}, {{1.7, 9.7}}, 10.6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written as mono, yet expected on both sides of the result.
        const QString voice = files.write("voice", {tone(c.voiceSeconds, 1000, 0.3)});
        StationIDProduction p = recipe();
        p.intro = c.intro;
        p.bed = c.bed;
        p.outro = c.outro;
        const QString out = StationIDProducer::produce(voice, p);
        EXPECT_EQ(out, station.path(".local/share/Quorvane/Recordings/voice ID.m4a"));
        const Written w = readStereo(out);
        EXPECT_NEAR(double(w.left.size()) / kRate, c.length, 0.01);
        for (const auto& [expected, got] :
             {std::pair{&c.left, soundingSpans(w.left)}, std::pair{&c.right, soundingSpans(w.right)}}) {
            // Fatal, because the loop below indexes the expected spans by the number found.
            ASSERT_EQ(got.size(), expected->size());
            for (size_t i = 0; i < got.size(); ++i) {
                EXPECT_NEAR(got[i].first, (*expected)[i].from, 0.015) << "span " << i << " starts";
                EXPECT_NEAR(got[i].second, (*expected)[i].to, 0.03) << "span " << i << " ends";
            }
        }
    }
}

// The music decides the rate of the result, even when the voice has the higher one; without music
// it is 48 kHz.
TEST(StationIDProducer, IsMadeAtTheMusicsRateWhateverTheVoicesRate)
{
    test::TempStation station;
    const struct {
        const char* name;
        int voiceRate;
        std::optional<int> bedRate;
        int made;
    } cases[] = {
        {"synthesised voice, CD-rate bed", 22050, 44100, 44100},
        {"synthesised voice, 48 kHz bed", 22050, 48000, 48000},
        {"48 kHz voice, CD-rate bed", 48000, 44100, 44100},
        {"no music to take a rate from", 22050, std::nullopt, 48000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString voice = station.path(".local/share/Quorvane/Recordings/voice.wav");
        ASSERT_TRUE(test::writeWav(voice, {sig::sine(500, 1.0, c.voiceRate, -10)}, c.voiceRate, true));
        StationIDProduction p = recipe();
        if (c.bedRate) {
            // A bed whose sound lies above the synthesised voice's 11 kHz limit.
            const QString bed = station.path(".local/share/Quorvane/Recordings/bed.wav");
            // Six seconds cover the whole mix of 1.2 + 1.0 + 1.8 = 4.0 s, so the bed need not
            // loop.
            const Samples high = sig::sine(15000, 6.0, *c.bedRate, -6);
            ASSERT_TRUE(test::writeWav(bed, {high, high}, *c.bedRate, true));
            p.bed = ProductionElement{bed, "High Bed", 0, 0};
        }
        const QString out = StationIDProducer::produce(voice, p);
        // The rate has to come from the decoder, since readStereo asks for its samples at kRate
        // whatever the file holds.
        const auto decoder = audio::Decoder::open(out.toStdString());
        ASSERT_TRUE(decoder);
        EXPECT_EQ(decoder->rate(), c.made);
        if (c.bedRate) {
            const Written w = readStereo(out);
            // The bed alone, in the lead-in before the voice: its 15 kHz is there.
            EXPECT_GT(levelAt(w.left, 15000, 0.5, 1.1), -20) << "the bed keeps its top end";
            // The voice lies between 1.2 and 2.2 s, so this window stays clear of both its ends.
            EXPECT_GT(levelAt(w.left, 500, 1.4, 2.0), -20) << "the voice is in the mix";
        }
    }
}

TEST(StationIDProducer, BedSitsUnderTheVoiceAndHoldsAQuarterSecondAfterSpeech)
{
    test::TempStation station;
    const Files files{station};
    // The bed is at 2000 Hz and the voices at 500 Hz, so levelAt can follow the bed while the
    // voice sounds.
    const auto bed = files.element("bed", {tone(20, 2000, 0.5), tone(20, 2000, 0.5)});
    struct Case {
        const char* name;
        Samples voice;
        bool held;
    };
    // Both recordings last 2 s and end at 3.2 s in the mix. The hold counts from the last speech,
    // not from the end of the file: in the first case it runs to 3.45 s, in the second from 2.95
    // to 3.2 s, so only the first is still held when measured at 3.3 s.
    const std::vector<Case> cases = {
        {"speaks to the end", tone(2.0, 500), true},
        {"silent last quarter second", sig::concat(tone(1.75, 500), sig::silence(0.25, kRate)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StationIDProduction p = recipe();
        p.bed = bed;
        const Written w = readStereo(StationIDProducer::produce(files.write("voice", {c.voice}), p));
        // Lead-in 1.2 s, voice 2 s, tail 1.8 s: alone, under, and alone again.
        const double alone = levelAt(w.left, 2000, 0.6, 1.1);
        const double under = levelAt(w.left, 2000, 2.0, 3.0);
        // Comparing two levels of the same file cancels any gain that normalising gave the whole
        // mix.
        EXPECT_NEAR(alone - under, 11.0, 0.7) << "-5 dB alone, -16 dB under the voice";
        const double justAfter = levelAt(w.left, 2000, 3.3, 3.4);
        if (c.held)
            EXPECT_NEAR(justAfter, under, 1.0) << "still down 0.1 … 0.2 s after the voice";
        else
            EXPECT_GT(justAfter, under + 3.0) << "rising as soon as the voice ends";
    }
}

TEST(StationIDProducer, LoopsAShortBedWithFadedSeamsAndCutsALongOne)
{
    // Constant samples show the fade's gain directly, and opposite signs would show swapped
    // channels.
    StationIDProducer::Stereo bed{Samples(4410, 1.0f), Samples(4410, -1.0f)};
    // The 4410-sample bed is laid end to end, without overlap: two whole passes make 8820 samples
    // and a third is cut after 1180.
    const auto looped = StationIDProducer::loop(bed, 10000, kRate);
    ASSERT_EQ(looped.size(), 10000u);
    EXPECT_EQ(looped.left[4409], 0) << "the bed's end fades to nothing";
    EXPECT_EQ(looped.left[4410], 0) << "and its start comes back from nothing";
    // The fade is linear: 441 of its 882 samples in, the gain is one half.
    EXPECT_FLOAT_EQ(looped.left[4410 + 441], 0.5f) << "over 20 ms";
    EXPECT_EQ(looped.left[4410 + 882], 1);
    EXPECT_EQ(looped.right[2000], -1);

    const auto cut = StationIDProducer::loop(bed, 1000, kRate);
    EXPECT_EQ(cut.left, Samples(1000, 1.0f)) << "cut, without fades";
}

TEST(StationIDProducer, NormalisesByAtMostSixDecibels)
{
    test::TempStation station;
    const Files files{station};
    // The target is a peak of about 0.89, or -1 dB. A voice at 0.8 needs less than 1 dB to get
    // there, while one at 0.1 would need 19 dB and stops at twice its amplitude, 0.2.
    for (const auto& [peak, expected] : {std::pair{0.8, 0.89}, std::pair{0.1, 0.2}}) {
        SCOPED_TRACE(peak);
        const QString voice = files.write("voice", {tone(1.0, 1000, peak)});
        const Written w = readStereo(StationIDProducer::produce(voice, recipe()));
        // Only the middle 80% is measured, which keeps the start and end of the encoded tone out
        // of the peak.
        EXPECT_NEAR(sig::peakDB(w.left, kRate / 10, kRate * 9 / 10), 20 * std::log10(expected), 0.4);
        EXPECT_NEAR(sig::peakDB(w.right, kRate / 10, kRate * 9 / 10), 20 * std::log10(expected), 0.4);
    }
}

TEST(StationIDProducer, TrimsSilentEdgesAroundTheSound)
{
    Samples left =
        sig::concat(sig::concat(sig::silence(1.0, kRate), Samples(kRate, 0.5f)), sig::silence(1.0, kRate));
    Samples right = left;
    StationIDProducer::trimSilentEdges(left, right, kRate);
    // 20 ms before the sound, 150 ms after it, the last 120 ms faded out.
    ASSERT_EQ(left.size(), size_t(kRate) + 882 + 6615 - 1);
    // The first 882 samples are the silence kept in front, so the sound starts exactly at index
    // 882.
    EXPECT_EQ(left[881], 0);
    EXPECT_EQ(left[882], 0.5f);
    EXPECT_EQ(left.back(), 0);

    Samples quiet = sig::silence(1.0, kRate), quietToo = quiet;
    StationIDProducer::trimSilentEdges(quiet, quietToo, kRate);
    EXPECT_EQ(quiet.size(), size_t(kRate)) << "all silent: left as it is";
}

TEST(StationIDProducer, AMovedBedNamesItselfAndWritesNothing)
{
    test::TempStation station;
    const Files files{station};
    const QString voice = files.write("voice", {tone(1.0)});
    StationIDProduction p = recipe();
    p.bed = ProductionElement{station.path(".local/share/Quorvane/Recordings/gone.wav"), "Morning Bed", 0, 0};
    try {
        StationIDProducer::produce(voice, p);
        FAIL() << "no error";
    } catch (const StationIDProducer::ProduceError& e) {
        // The message shows the element's title, not its path.
        EXPECT_STREQ(e.what(), "Couldn't read “Morning Bed” — the file may have moved.");
    }
    EXPECT_FALSE(QFile::exists(station.path(".local/share/Quorvane/Recordings/voice ID.m4a")));
}

TEST(StationIDProducer, NegativeTimingsCountAsNoneAndAnEndlessOneFailsPlainly)
{
    test::TempStation station;
    const Files files{station};
    const QString voice = files.write("voice", {tone(1.0)});
    StationIDProduction p = recipe();
    p.bed = files.element("bed", {tone(5, 2000, 0.5), tone(5, 2000, 0.5)});
    p.bedLeadIn = -2;
    p.bedTail = -1;
    const Written w = readStereo(StationIDProducer::produce(voice, p));
    // With lead-in and tail both taken as 0, the 5 s bed is cut to the voice's length.
    EXPECT_NEAR(double(w.left.size()) / kRate, 1.0, 0.01) << "bed and voice together, for the voice's second";

    p.bedTail = 1e12; // more samples than any timeline can hold
    try {
        StationIDProducer::produce(voice, p);
        FAIL() << "no error";
    } catch (const VoiceFX::Failure& failure) {
        // This failure has another type than the one for an unreadable element, so callers of
        // produce have to expect both.
        EXPECT_STREQ(failure.what(), "Processing failed while rendering.");
    }
}

TEST(StationIDProductionStore, KeepsTheRecipeAndFallsBackToTheDefaultWhole)
{
    test::TempStation station;
    StationIDProduction p;
    p.enabled = false;
    // The recipe must differ from the default, or a store that lost it would still pass the
    // comparison below.
    p.bed = ProductionElement{"/music/bed.wav", "Bed", 1.5, 20};
    p.bedTail = 2.5;
    {
        StationIDProductionStore store;
        EXPECT_EQ(store.production(), StationIDProduction{});
        store.setProduction(p);
    }
    UserDefaults::resetStandard();
    // A new store object, so the recipe can only come from what the first one saved.
    EXPECT_EQ(StationIDProductionStore().production(), p);

    const QJsonObject full = p.toJson();
    QJsonObject noTail = full;
    noTail.remove("bedTail");
    QJsonObject halfBed = full;
    QJsonObject bed = halfBed["bed"].toObject();
    bed.remove("cueOut");
    // toObject returns a copy, so the shortened bed has to be put back.
    halfBed["bed"] = bed;
    QJsonObject textNumber = full;
    textNumber["bedLeadIn"] = "1.2";
    // One missing field, one missing inside an element, and a number stored as text: each discards
    // the whole recipe, not just the damaged part.
    for (const QJsonObject& stored : {noTail, halfBed, textNumber}) {
        UserDefaults::standard().setValue(StationIDProductionStore::kKey, stored);
        EXPECT_EQ(StationIDProductionStore().production(), StationIDProduction{});
    }
}
