/*
 * Exercises the station ID production editor: which library tracks a row offers, how a track or
 * file becomes an element, and how the rows, faders and switch write to the store. The first two
 * tests call static functions on plain data. The rest go through a fixture that builds a real
 * section on a test station, finds widgets by object name, works them as an operator would and
 * then reads the store. Two orders matter throughout: a scripted picker answer has to be queued
 * before the menu item that asks for it, and a row's menu is filled when it is about to show.
 */
#include "FaderDrag.h"
#include "ScreenStation.h"
#include "Screenshots.h"

#include "core/UserDefaults.h"
#include "library/LibraryStore.h"
#include "support/ScriptedPickers.h"
#include "support/TestSignals.h"
#include "ui/screens/studio/ProductionElementRow.h"
#include "ui/screens/studio/ProductionSection.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackPanel.h"
#include "ui/toolkit/RackTheme.h"
#include "voice/StationIDProductionStore.h"

#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>

namespace quorvane {
namespace {

using Kind = ProductionElementRow::Kind;

// Without a path the track gets /music/<title>.mp3, so a folder in the path plays a part only
// where a test passes one.
Track track(const QString& title, TrackType type, const QString& path = {})
{
    Track t;
    t.title = title;
    t.type = type;
    t.path = path.isEmpty() ? QStringLiteral("/music/") + title + QStringLiteral(".mp3") : path;
    return t;
}

// Reducing tracks to titles lets one comparison check both the selection and its order.
QStringList titles(const std::vector<Track>& tracks)
{
    QStringList out;
    for (const Track& t : tracks)
        out << t.title;
    return out;
}

// Separators become "--" so that a test can check the grouping of a menu along with its items.
QStringList texts(const QMenu* menu)
{
    QStringList out;
    for (const QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("--") : a->text());
    return out;
}

TEST(ProductionCandidates, EachKindTakesItsTracksInTitleOrder)
{
    // The library is deliberately out of order. Stingers are the theme, the jingle and the
    // wrapper. Beds drop the jingle but take some music: "Instrumental Mix" gets in by its title,
    // "Morning Song" by its Beds folder, and "Anthem", which has neither, stays out. Voice and
    // sermon tracks appear in neither list.
    const std::vector<Track> library = {
        track("Zed Theme", TrackType::theme),
        track("Morning Song", TrackType::music, "/music/Beds/morning.mp3"),
        track("Instrumental Mix", TrackType::music),
        track("jingle one", TrackType::jingle),
        track("Anthem", TrackType::music),
        track("A Bed", TrackType::wrapper),
        track("Voice", TrackType::voice),
        track("Sermon", TrackType::sermon),
    };
    // "jingle one" stands before "Zed Theme", so the order ignores case; a plain character sort
    // would put the capital Z first.
    EXPECT_EQ(titles(ProductionElementRow::candidates(library, Kind::stinger)),
              QStringList({"A Bed", "jingle one", "Zed Theme"}));
    EXPECT_EQ(titles(ProductionElementRow::candidates(library, Kind::bed)),
              QStringList({"A Bed", "Instrumental Mix", "Morning Song", "Zed Theme"}));

    std::vector<Track> wrappers;
    // The names go in backwards, from w199 to w000, with a, B and c last. Sorting therefore has to
    // come before the cut to 150: cutting first would keep w199 to w050 and lose the three short
    // names.
    for (int i = 199; i >= 0; --i)
        wrappers.push_back(track(QString::asprintf("w%03d", i), TrackType::wrapper));
    wrappers.push_back(track("c", TrackType::wrapper));
    wrappers.push_back(track("B", TrackType::wrapper));
    wrappers.push_back(track("a", TrackType::wrapper));
    const auto kept = ProductionElementRow::candidates(wrappers, Kind::stinger);
    ASSERT_EQ(kept.size(), 150u);
    EXPECT_EQ(titles(kept).mid(0, 4), QStringList({"a", "B", "c", "w000"}));
    // Of the 150 kept, three are a, B and c, which leaves 147 places for w000 to w146.
    EXPECT_EQ(kept.back().title, "w146");
}

TEST(ProductionElements, FromATrackOrAFile)
{
    // Each row gives a track's cue points and duration, then the element's expected ones. A
    // negative or NaN cue-in becomes 0. A cue-out of 0 or -1 counts as not set and becomes -1. One
    // past the end is pulled back to the duration, so 250 in a 240 second track gives 240, while
    // 200 passes through unchanged.
    const struct {
        double cueIn, cueOut, duration;
        double in, out;
    } cases[] = {
        {-0.5, 0, 240, 0, -1},
        {NAN, -1, 240, 0, -1},
        {1.5, 250, 240, 1.5, 240},
        {0, 200, 240, 0, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cueIn << " " << c.cueOut);
        Track t = track("Theme", TrackType::theme);
        t.cueIn = c.cueIn;
        t.cueOut = c.cueOut;
        t.duration = c.duration;
        const ProductionElement e = ProductionElementRow::element(t);
        EXPECT_EQ(e.path, t.path);
        EXPECT_EQ(e.name, "Theme");
        EXPECT_EQ(e.cueIn, c.in);
        EXPECT_EQ(e.cueOut, c.out);
    }
    // A bare file has no title or cue points to draw on. Its name is the file name without folder
    // and last extension only, so the dot in "Bed.v2" survives, and it plays from 0 with no
    // cue-out set.
    const ProductionElement file = ProductionElementRow::element(QStringLiteral("/beds/Sunday Bed.v2.wav"));
    EXPECT_EQ(file.name, "Sunday Bed.v2");
    EXPECT_EQ(file.cueIn, 0);
    EXPECT_EQ(file.cueOut, -1);
}

// Holds a shown section wired to a test station's store and library and to scripted pickers. The
// section is declared last, so it is destroyed before the station and pickers it was built on.
class ProductionSectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The store starts from default values before the section is built, so the section never
        // shows anything left by an earlier test, and the overlap checks have known numbers to
        // compare with.
        store().setProduction(StationIDProduction{});
        section = std::make_unique<ProductionSection>(store(), station.state().library(), pickers, nullptr);
        section->resize(640, 420);
        section->show();
        // A fatal failure here keeps the test body from running, so no test sends mouse events to
        // a window that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(section.get()));
    }
    StationIDProductionStore& store() { return station.state().stationIDProduction(); }
    /// Opens the row's menu as the operator does and picks the item with that text.
    static void pick(ProductionElementRow* row, const QString& text)
    {
        // The signal is emitted by hand because the row fills its menu in answer to it. No popup
        // opens, so nothing blocks the test.
        Q_EMIT row->findChild<QMenu*>("elementMenu")->aboutToShow();
        for (QAction* a : row->findChild<QMenu*>("elementMenu")->actions())
            if (a->text() == text) {
                // Returning here stops the walk at the first match and keeps the failure below for
                // the case where no item has the text.
                a->trigger();
                return;
            }
        ADD_FAILURE() << "no item " << text.toStdString();
    }
    // Neither overlap has a control worked in these tests, so both must still be exactly at their
    // defaults. A control that wrote back a whole stale or rounded production would show up here.
    void expectOverlapsKept()
    {
        EXPECT_EQ(store().production().introOverlap, 0.3);
        EXPECT_EQ(store().production().outroOverlap, 0.6);
    }

    test::ScreenStation station;
    test::ScriptedPickers pickers;
    std::unique_ptr<ProductionSection> section;
};

TEST_F(ProductionSectionTest, ABedShowsItsFadersWhichSaveAtOnce)
{
    // isHidden() tells whether the widget itself was hidden, whatever the state of its parents,
    // which is what the section switches when a bed comes or goes.
    EXPECT_TRUE(section->findChild<QWidget*>("bedFaders")->isHidden());
    pickers.answer({QStringLiteral("/beds/Warm Bed.wav")});
    pick(section->findChild<ProductionElementRow*>("bedRow"), "Choose File\u2026");
    ASSERT_TRUE(store().production().bed);
    EXPECT_EQ(store().production().bed->name, "Warm Bed");
    EXPECT_FALSE(section->findChild<QWidget*>("bedFaders")->isHidden());
    EXPECT_EQ(
        section->findChild<ProductionElementRow*>("bedRow")->findChild<QToolButton*>("menuButton")->text(),
        "Warm Bed");
    expectOverlapsKept();

    test::dragTo(*section->fader("LEAD-IN"), 2.5f);
    EXPECT_NEAR(store().production().bedLeadIn, 2.5, 1e-5);
    // The fader is first moved away to -20, so that the value of -16 afterwards can only come from
    // the double click.
    test::dragTo(*section->fader("BED UNDER VOICE"), -20);
    test::doubleClick(*section->fader("BED UNDER VOICE"));
    EXPECT_EQ(store().production().bedUnderVoiceDB, -16);
    expectOverlapsKept();

    // Saved at once: a store made again from the same defaults file reads it back.
    UserDefaults::resetStandard();
    StationIDProductionStore again;
    EXPECT_NEAR(again.production().bedLeadIn, 2.5, 1e-5);
    EXPECT_EQ(again.production().bed, store().production().bed);

    pick(section->findChild<ProductionElementRow*>("bedRow"), "None");
    EXPECT_FALSE(store().production().bed);
    EXPECT_TRUE(section->findChild<QWidget*>("bedFaders")->isHidden());
    // Taking the bed away clears only the element. The lead-in set earlier stays in the store
    // although its fader is now hidden.
    EXPECT_NEAR(store().production().bedLeadIn, 2.5, 1e-5);
}

TEST_F(ProductionSectionTest, SwitchingOffDisablesTheRowsAndKeepsTheirValues)
{
    // A bed is chosen first so that the bed faders, TAIL among them, are on show for the drag
    // further down.
    pickers.answer({QStringLiteral("/beds/Bed.wav")});
    pick(section->findChild<ProductionElementRow*>("bedRow"), "Choose File\u2026");
    // The whole production is kept, so that switching off and on again can be compared in one
    // step, the bed and every other value included.
    const StationIDProduction before = store().production();
    QTest::mouseClick(section->findChild<QCheckBox*>("productionSwitch"), Qt::LeftButton);
    EXPECT_FALSE(store().production().enabled);
    // isEnabledTo() looks at the widget and its parents up to the section, so it sees a fader
    // disabled through a container and is not affected by anything above the section.
    EXPECT_FALSE(section->findChild<QWidget*>("elements")->isEnabledTo(section.get()));
    EXPECT_FALSE(section->fader("TAIL")->isEnabledTo(section.get()));
    // A drag on the disabled fader must not reach the store, otherwise the values would not be the
    // same when production is switched on again.
    test::dragTo(*section->fader("TAIL"), 4);
    EXPECT_EQ(store().production().bedTail, before.bedTail);
    QTest::mouseClick(section->findChild<QCheckBox*>("productionSwitch"), Qt::LeftButton);
    EXPECT_EQ(store().production(), before);
    EXPECT_TRUE(section->fader("TAIL")->isEnabledTo(section.get()));
    expectOverlapsKept();
}

TEST_F(ProductionSectionTest, TheRowMenuOffersNoneTracksAndAFile)
{
    ProductionElementRow* intro = section->findChild<ProductionElementRow*>("introRow");
    Q_EMIT intro->findChild<QMenu*>("elementMenu")->aboutToShow();
    // With no tracks to offer, the track group goes together with its separator, leaving one line
    // between "None" and the file item.
    EXPECT_EQ(texts(intro->findChild<QMenu*>("elementMenu")),
              QStringList({"None", "--", "Choose File\u2026"}));
    EXPECT_TRUE(intro->findChild<QPushButton*>("playButton")->isHidden());

    LibraryStore& library = station.state().library();
    AudioAnalyzer::Result info;
    info.title = "Rock & Roll Sting";
    info.duration = 3;
    info.cueOut = -1;
    // The jingle and the song are both added, but only the jingle turns up in the intro menu:
    // plain music is not a stinger.
    ASSERT_TRUE(library.insertTrack("/jingles/rr.wav", info, std::nullopt, TrackType::jingle));
    info.title = "Song";
    ASSERT_TRUE(library.insertTrack("/music/song.wav", info, std::nullopt, TrackType::music));
    // The menu has to be opened again to show the new jingle. Its ampersand is doubled there
    // because Qt reads a single one in a menu text as the mark of a shortcut key; the stored name
    // keeps just one.
    Q_EMIT intro->findChild<QMenu*>("elementMenu")->aboutToShow();
    EXPECT_EQ(texts(intro->findChild<QMenu*>("elementMenu")),
              QStringList({"None", "--", "Rock && Roll Sting", "--", "Choose File\u2026"}));
    // The item is looked up by its menu text, so the doubled ampersand is needed here too.
    pick(intro, "Rock && Roll Sting");
    ASSERT_TRUE(store().production().intro);
    EXPECT_EQ(store().production().intro->path, "/jingles/rr.wav");
    EXPECT_FALSE(intro->findChild<QPushButton*>("playButton")->isHidden());
    EXPECT_FALSE(intro->findChild<QPushButton*>("stopButton")->isHidden());

    // A cancelled file panel changes nothing.
    pickers.cancel();
    pick(intro, "Choose File\u2026");
    EXPECT_EQ(store().production().intro->name, "Rock & Roll Sting");
    expectOverlapsKept();
}

TEST_F(ProductionSectionTest, NoneLeavesAPlayingPreviewPlayingAndHidingStopsIt)
{
    QTemporaryDir dir;
    const QString bed = dir.filePath(QStringLiteral("Bed.wav"));
    // The preview needs a file it can really play, so a two second tone is written to disk in
    // stereo instead of using an invented path.
    const auto s = test::signals::sine(440, 2, 48000);
    ASSERT_TRUE(test::writeWav(bed, {s, s}, 48000));
    pickers.answer({bed});
    ProductionElementRow* row = section->findChild<ProductionElementRow*>("bedRow");
    pick(row, "Choose File\u2026");
    QTest::mouseClick(row->findChild<QPushButton*>("playButton"), Qt::LeftButton);
    EXPECT_TRUE(row->preview().holdsPlayer());
    EXPECT_EQ(row->preview().path(), bed);
    // Clearing the bed hides the play button but does not take the player from the preview already
    // running.
    pick(row, "None");
    EXPECT_TRUE(row->findChild<QPushButton*>("playButton")->isHidden());
    EXPECT_TRUE(row->preview().holdsPlayer());
    // Hiding the section is what releases the player, so a preview does not go on after the
    // operator leaves the screen.
    section->hide();
    EXPECT_FALSE(row->preview().holdsPlayer());
}

TEST_F(ProductionSectionTest, Screenshots)
{
    if (!test::screenshotsWanted())
        GTEST_SKIP() << "pictures for make screenshots only";
    // The theme is applied before any of the widgets in the picture are made.
    RackTheme::apply(*qApp);
    RackPanel panel(QStringLiteral("Station ID"), Rack::current().red);
    auto* shown = new ProductionSection(store(), station.state().library(), pickers, nullptr);
    panel.setContent(shown);
    panel.resize(660, 360);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    test::expectScreenshot(panel, QStringLiteral("production-section"));
    pickers.answer({QStringLiteral("/beds/Warm Bed.wav")});
    pick(shown->findChild<ProductionElementRow*>("bedRow"), "Choose File\u2026");
    pickers.answer({QStringLiteral("/jingles/Station Sting.wav")});
    pick(shown->findChild<ProductionElementRow*>("introRow"), "Choose File\u2026");
    // Choosing a bed brings out the faders, so the panel is made taller, and the pending layout
    // events are run before the second picture is taken.
    panel.resize(660, 520);
    QApplication::processEvents();
    test::expectScreenshot(panel, QStringLiteral("production-section-bed"));
}

} // namespace
} // namespace quorvane
