/*
 * Tests the fixed-track picker from its parts to the whole: the button's label and colour, the
 * sort and search rules for tracks, and the popup worked by mouse and keyboard. The button gets
 * its choices from a callback that returns a pool, but names the chosen track from the library
 * itself. A click on the button opens a list. A row or the any-track button there reports through
 * the chosen signal, while Escape closes the list without one.
 */
#include "scheduling/SchedulingScreenFixture.h"

#include "Screenshots.h"
#include "ui/screens/scheduling/SchedulingRules.h"
#include "ui/screens/scheduling/TrackChoiceList.h"
#include "ui/screens/scheduling/TrackPickButton.h"
#include "ui/toolkit/Rack.h"

#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

using namespace quorvane;

namespace {

class TrackPickerTest : public test::SchedulingScreenTest {};

// Writes each track as title/artist, which lets one string list check both the matches and their
// order.
QStringList titles(const std::vector<const Track*>& tracks)
{
    QStringList list;
    for (const Track* t : tracks)
        list << t->title + "/" + t->artist;
    return list;
}

TEST_F(TrackPickerTest, LabelNamesTheChoiceFromTheWholeLibrary)
{
    const int64_t jingles = addCategory("Jingles");
    const int64_t titled = addTrack("Top of Hour", "", 8, TrackType::jingle, jingles);
    const int64_t both = addTrack("Sunrise", "The Band", 200);
    const int64_t removed = addTrack("Gone", "Nobody", 100);
    // The id is still a number after the removal but finds no track, so the button falls back to
    // the general label.
    library->removeTracks({removed});
    // The pool offers only the jingles; the chosen song outside it still names itself.
    TrackPickButton button(*library, [&] { return library->pools().pool(TrackType::jingle, jingles); });
    // The color field names a palette member rather than a value, so it is read from the skin in
    // force at the check. Colour follows whether an id is set, not whether it finds a track: the
    // removed one shows the general label yet is amber.
    struct Case {
        std::optional<int64_t> id;
        QString label;
        QColor SkinPalette::*color;
    };
    const Case cases[] = {
        {std::nullopt, "Any track from that category", &SkinPalette::textDim},
        {removed, "Any track from that category", &SkinPalette::amber},
        {both, "Sunrise — The Band", &SkinPalette::amber},
        {titled, "Top of Hour", &SkinPalette::amber},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        button.setSelection(c.id);
        EXPECT_EQ(button.label(), c.label);
        EXPECT_EQ(button.labelColor(), Rack::current().*c.color);
    }
}

TEST_F(TrackPickerTest, FilterMatchesTitleOrArtistIgnoringCaseInThePoolsOrder)
{
    std::vector<Track> pool;
    auto track = [&](int64_t id, const QString& title, const QString& artist, const QString& album = {}) {
        Track t;
        t.id = id;
        t.title = title;
        t.artist = artist;
        t.album = album;
        pool.push_back(t);
    };
    track(1, "beta", "Ocean Drive");
    track(2, "Alpha", "x");
    track(3, "BETA", "y");
    track(4, "Gamma", "z", "Ocean album");
    track(5, "Two Words", "w");
    // The order disregards case: by character code, beta would come after Two Words instead of
    // next to BETA.
    const std::vector<Track> sorted = SchedulingRules::sortedByTitle(pool);
    // Track 1 matches ocean by its artist, while track 4 has the word only in its album, which is
    // not searched. A single space is searched for as typed, so it finds Ocean Drive and Two
    // Words.
    struct Case {
        QString search;
        QStringList shown;
    };
    const Case cases[] = {
        {"", {"Alpha/x", "beta/Ocean Drive", "BETA/y", "Gamma/z", "Two Words/w"}},
        {"ocean", {"beta/Ocean Drive"}},
        {"Beta", {"beta/Ocean Drive", "BETA/y"}},
        {" ", {"beta/Ocean Drive", "Two Words/w"}},
        {"nothing", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search.toStdString());
        EXPECT_EQ(titles(SchedulingRules::matchingTracks(sorted, c.search)), c.shown);
    }
}

TEST_F(TrackPickerTest, ARowClickStoresAndClosesAndEscapeKeepsTheOldChoice)
{
    const int64_t a = addTrack("Anthem", "Choir", 100);
    const int64_t b = addTrack("Ballad", "", 100);
    QWidget window;
    window.resize(500, 500);
    auto* button = new TrackPickButton(
        *library, [&] { return library->pools().pool(std::nullopt, std::nullopt); }, &window);
    button->setGeometry(10, 10, 300, 28);
    // Starts as the old choice and changes only through the signal, so finding it unchanged with
    // choices at 0 shows that Escape reported nothing.
    std::optional<int64_t> choice = a;
    int choices = 0;
    QObject::connect(button, &TrackPickButton::chosen, [&](std::optional<int64_t> id) {
        choice = id;
        ++choices;
    });
    button->setSelection(a);
    showAndWait(window);

    QTest::mouseClick(button, Qt::LeftButton);
    TrackChoiceList* list = button->popup();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(list));
    EXPECT_EQ(list->searchField()->placeholderText(), "Search 2 tracks");
    EXPECT_EQ(list->findChild<QListView*>("rows")->model()->rowCount(), 2);
    EXPECT_EQ(list->findChild<QListView*>("rows")->model()->index(0, 0).data().toString(), "Anthem — Choir");
    test::saveScreenshot(*list, "track-picker");
    QTest::keyClick(list->searchField(), Qt::Key_Escape);
    // Closing may finish only once events have run, so the test waits for the popup pointer to
    // clear before it opens the list again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return button->popup() == nullptr; }, 1000));
    EXPECT_EQ(choices, 0);
    EXPECT_EQ(choice, a);

    QTest::mouseClick(button, Qt::LeftButton);
    list = button->popup();
    ASSERT_NE(list, nullptr);
    QTest::keyClicks(list->searchField(), "BALL");
    // Row 0 is clicked next, so the search must have left just Ballad by then.
    ASSERT_EQ(list->shown().size(), 1u);
    const QRect rowRect = list->findChild<QListView*>("rows")->visualRect(
        list->findChild<QListView*>("rows")->model()->index(0, 0));
    // Item views take mouse input on their viewport, and visualRect() is in viewport coordinates.
    QTest::mouseClick(list->findChild<QListView*>("rows")->viewport(), Qt::LeftButton, {}, rowRect.center());
    EXPECT_EQ(choice, b);
    EXPECT_TRUE(QTest::qWaitFor([&] { return button->popup() == nullptr; }, 1000));

    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_NE(button->popup(), nullptr);
    EXPECT_EQ(button->popup()->searchField()->text(), "") << "every opening starts afresh";
    // The any-track button reports an empty id, which replaces Ballad.
    button->popup()->findChild<QPushButton*>("anyTrackButton")->click();
    EXPECT_EQ(choice, std::nullopt);
}

} // namespace
