/*
 * Checks how the next track is picked from a list of candidates, with the pure choice kept apart
 * from the stored setting. The order is read from user defaults, then handed to the selector along
 * with the tracks. Rotation is run against a real library, where marking a track played feeds the
 * following choice, and again on hand-made tracks. Random order is checked by repeated draws.
 */
#include "library/TrackSelector.h"

#include "core/Clock.h"
#include "core/Database.h"
#include "library/LibraryStore.h"
#include "support/TempStation.h"
#include "core/UserDefaults.h"
#include "support/LibraryTracks.h"

#include <gtest/gtest.h>

using namespace quorvane;

namespace {

Track track(int64_t id, Date lastPlayed = 0)
{
    Track t;
    t.id = id;
    t.lastPlayed = lastPlayed;
    return t;
}

} // namespace

TEST(TrackSelector, OrderIsRandomOnlyForExactlyRandom)
{
    test::TempStation station;
    UserDefaults defaults(station.path("defaults.json"));
    const struct {
        QJsonValue stored;
        SelectionOrder expected;
    } cases[] = {
        {QJsonValue::Undefined, SelectionOrder::rotate},
        {"random", SelectionOrder::random},
        {"Random", SelectionOrder::rotate},
        {"rotate", SelectionOrder::rotate},
        {"shuffle", SelectionOrder::rotate},
        {42, SelectionOrder::rotate},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toVariant().toString().toStdString());
        defaults.setValue("selectionOrder", c.stored);
        // The match is exact and case-sensitive: "Random", an absent value and the number 42 all
        // end in rotation.
        EXPECT_EQ(TrackSelector::order(defaults), c.expected);
        EXPECT_EQ(TrackSelector::next({}, c.expected), std::nullopt);
    }
}

TEST(TrackSelector, RotationPlaysTheLongestWaitingTrackThenTheLowestId)
{
    test::TempStation station;
    SimulatedClock clock(1'000'000);
    Database db(station.path("radio.sqlite"));
    LibraryStore library(db);
    db.exec(
        "INSERT INTO tracks(id, path, title, duration) VALUES(5, '/a.mp3', 'a', 60), (3, '/b.mp3', 'b', 60), "
        "(9, '/c.mp3', 'c', 60)");
    test::reloadTracks(library);
    std::vector<int64_t> order;
    // With no plays yet, the tie gives 3, then 5, then 9. In round four, 3 wins because its play
    // is the oldest.
    for (int i = 0; i < 4; ++i) {
        std::vector<Track> candidates;
        for (int64_t id : {5, 3, 9})
            candidates.push_back(library.track(id).value());
        const auto chosen = TrackSelector::next(candidates, SelectionOrder::rotate);
        ASSERT_TRUE(chosen);
        order.push_back(chosen->id);
        // Advancing before marking gives the three plays distinct times, 60 seconds apart.
        clock.advance(60);
        library.markPlayed(chosen->id);
    }
    EXPECT_EQ(order, (std::vector<int64_t>{3, 5, 9, 3}));

    EXPECT_EQ(TrackSelector::next({track(2, 100), track(7, 50)}, SelectionOrder::rotate)->id, 7);
    // The same pair reversed shows that list position doesn't matter.
    EXPECT_EQ(TrackSelector::next({track(7, 50), track(2, 100)}, SelectionOrder::rotate)->id, 7);
}

TEST(TrackSelector, RandomDrawsEveryCandidate)
{
    EXPECT_EQ(TrackSelector::next({track(4)}, SelectionOrder::random)->id, 4);

    const std::vector<Track> three{track(1), track(2), track(3)};
    QSet<int64_t> seen;
    // Stops as soon as all three ids have turned up; 200 draws bound the loop if one never does.
    for (int i = 0; i < 200 && seen.size() < 3; ++i)
        seen.insert(TrackSelector::next(three, SelectionOrder::random)->id);
    EXPECT_EQ(seen, (QSet<int64_t>{1, 2, 3}));
}
