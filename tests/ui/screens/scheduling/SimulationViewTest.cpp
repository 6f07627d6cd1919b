/*
 * Runs the simulated-hour view on clocks built in the test and reads the result back from its
 * named child widgets. The first test gives the view one fixed jingle at a time and checks the
 * length and start shown. The second starts with an empty library, where the planner can only
 * warn, then adds enough tracks to fill the hour without a warning. Both use the library and clock
 * stores of the shared fixture.
 */
#include "scheduling/SchedulingScreenFixture.h"

#include "Screenshots.h"
#include "ui/screens/scheduling/SimulationView.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace quorvane;

namespace {

class SimulationViewTest : public test::SchedulingScreenTest {};

TEST_F(SimulationViewTest, ListsThePlannedHourWithItsLengths)
{
    // The length expected is the part between the cues, not the duration of the file: 140 - 20 =
    // 120 s reads 2:00, and the 0.1 s clip is shown as one second rather than zero.
    struct Case {
        double duration;
        double cueIn;
        double cueOut;
        QString length;
    };
    // Each is the only jingle of its hour: the clock plays one fixed track.
    const Case cases[] = {
        {200, 0, 0, "3:20"},    // no cue-out: the duration
        {200, 10, 500, "3:10"}, // cue-out past the end: the duration, less the cue-in
        {200, 20, 140, "2:00"},
        {5, 4.8, 4.9, "0:01"}, // under half a second
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length.toStdString());
        const int64_t id =
            addTrack("Clip", "", c.duration, TrackType::jingle, std::nullopt, {}, c.cueIn, c.cueOut);
        HourClock hour;
        hour.name = "Music Hour";
        ClockSlot fixed;
        fixed.trackID = id;
        hour.slots = {fixed};
        SimulationView sheet(hour, *library, *clocks);
        ASSERT_FALSE(sheet.rows().isEmpty());
        EXPECT_EQ(sheet.rows().front()->findChild<QLabel*>("length")->text(), c.length);
        EXPECT_EQ(sheet.rows().front()->findChild<QLabel*>("start")->text(), "0:00");
        // Leaves the library without clips again, so the next case's track is once more the only
        // one.
        library->removeTracks({id});
    }
}

TEST_F(SimulationViewTest, WarningsShowOnlyWhenThePlannerHasThem)
{
    // No track has been added yet, so the music slot finds nothing to plan. This part has to come
    // before the songs below.
    HourClock empty;
    empty.name = "Music Hour";
    ClockSlot music;
    music.type = TrackType::music;
    empty.slots = {music};
    SimulationView nothing(empty, *library, *clocks);
    EXPECT_TRUE(nothing.rows().isEmpty());
    ASSERT_NE(nothing.findChild<QWidget*>("warningsBlock"), nullptr);
    EXPECT_FALSE(nothing.result().warnings.isEmpty());
    EXPECT_EQ(nothing.findChild<QLabel*>("simulationTitle")->text(), "SIMULATED HOUR — MUSIC HOUR");

    // Fifteen items of four minutes, cut end to end, fill the hour exactly: the ID fires as
    // the hard trigger at the top of the hour, the songs follow it.
    for (int i = 0; i < 30; ++i)
        addTrack(QStringLiteral("Song %1").arg(i), QStringLiteral("Artist %1").arg(i), 240);
    addTrack("Top ID", "", 240, TrackType::jingle);
    ClockSlot id;
    id.type = TrackType::jingle;
    id.transition = SlotTransition::cut;
    id.hardStart = 0;
    ClockSlot block;
    block.kind = SlotKind::rotation;
    block.type = TrackType::music;
    block.transition = SlotTransition::cut;
    HourClock full;
    full.name = "Full";
    full.slots = {id, block};
    QWidget window;
    window.resize(900, 700);
    showAndWait(window);
    // The window is the sheet's parent and owns it. open() returns at once, which lets the test go
    // on driving the sheet.
    auto* sheet = new SimulationView(full, *library, *clocks, &window);
    sheet->open();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet));
    EXPECT_EQ(sheet->findChild<QWidget*>("warningsBlock"), nullptr)
        << sheet->result().warnings.join("; ").toStdString();
    EXPECT_EQ(sheet->rows().size(), 15);
    // The ID takes 240 s from 0:00, and with cuts nothing overlaps, so the first song starts at
    // 4:00.
    EXPECT_EQ(sheet->rows()[1]->findChild<QLabel*>("start")->text(), "4:00");
    EXPECT_EQ(sheet->rows().front()->findChild<QLabel*>("title")->text(), "Top ID");
    EXPECT_EQ(sheet->rows().front()->findChild<QLabel*>("hard")->toolTip(), "Hard trigger");
    EXPECT_EQ(sheet->rows()[1]->findChild<QLabel*>("hard")->toolTip(), "");
    test::saveScreenshot(*sheet, "simulation-sheet");
    // rows() is read afresh after the second run, and only a loose lower bound is asked of it.
    sheet->findChild<QPushButton*>("runAgainButton")->click();
    EXPECT_GT(sheet->rows().size(), 10);
    QTest::keyClick(sheet, Qt::Key_Return);
    EXPECT_FALSE(sheet->isVisible());
}

} // namespace
