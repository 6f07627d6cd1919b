/*
 * Gives each scheduling test a station of its own: the constructor fixes locale, skin and theme,
 * then opens a database and lays the three stores over it. Helper methods put tracks and
 * categories into that station and show windows. The stores share one database, so it has to exist
 * before them. The destructor puts the locale back.
 */
#include "scheduling/SchedulingScreenFixture.h"

#include "Screenshots.h"
#include "ui/toolkit/RackTheme.h"
#include "support/LibraryTracks.h"

#include <QApplication>
#include <QDateTime>
#include <QTest>
#include <QTimeZone>

namespace quorvane::test {

SchedulingScreenTest::SchedulingScreenTest() : clock(at(14, 10))
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    resetSkin();
    RackTheme::apply(*qApp);
    db = std::make_unique<Database>(station.path("radio.sqlite"));
    library = std::make_unique<LibraryStore>(*db);
    clocks = std::make_unique<ClockStore>(*db);
    events = std::make_unique<TimedEventStore>(*db);
    QObject::connect(clocks.get(), &ClockStore::planChanged, [this] { ++notices; });
}

SchedulingScreenTest::~SchedulingScreenTest()
{
    // savedLocale took the default locale as a member, before the constructor body replaced it.
    QLocale::setDefault(savedLocale);
    resetSkin();
}

Date SchedulingScreenTest::at(int day, int hour, int minute, int second)
{
    // The zone is named here, so day 14 at 10:00 is 09:00 UTC whatever zone the machine uses.
    const QDateTime local(QDate(2026, 12, day), QTime(hour, minute, second), QTimeZone("Europe/Berlin"));
    return Date(local.toSecsSinceEpoch());
}

int64_t SchedulingScreenTest::addTrack(const QString& title, const QString& artist, double seconds,
                                       TrackType type, std::optional<int64_t> category, const QString& album,
                                       double cueIn, double cueOut)
{
    // The row is inserted without going through the store, so the library sees it only after the
    // reload below. The path counts on from the last row id, which keeps two tracks of one title
    // apart when they are added in a row.
    db->exec("INSERT INTO tracks(path, title, artist, album, duration, cue_in, cue_out, category_id, type) "
             "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)",
             {QStringLiteral("/music/%1-%2.wav").arg(title).arg(db->lastInsertRowId() + 1), title, artist,
              album, seconds, cueIn, cueOut, category ? DBValue(*category) : DBValue(nullptr),
              rawValue(type)});
    const int64_t id = db->lastInsertRowId();
    test::reloadTracks(*library);
    return id;
}

int64_t SchedulingScreenTest::addCategory(const QString& name, std::optional<int64_t> parent)
{
    return *library->addCategory(name, parent);
}

void SchedulingScreenTest::showAndWait(QWidget& widget)
{
    widget.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&widget));
}

} // namespace quorvane::test
