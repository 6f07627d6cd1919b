/*
 * Checks the three kinds of time entry: a single minutes-and-seconds field, separate minute and
 * second boxes, and time-of-day boxes. They share a pattern: text is typed, a commit comes from
 * Return, from leaving the field or from the box's signal, and the accepted value is limited and
 * sent out in seconds. Rejected text changes nothing and the field goes back to its last value.
 * The pure functions that parse or combine values are tested by table, the widgets through their
 * signals.
 */
#include "Screenshots.h"

#include "support/TempStation.h"
#include "ui/toolkit/CommitLineEdit.h"
#include "ui/toolkit/MinSecField.h"
#include "ui/toolkit/TimeField.h"
#include "ui/toolkit/TimeOfDayField.h"

#include <QLineEdit>
#include <QLocale>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace quorvane;

namespace {

TEST(TimeFieldParse, AcceptsMinutesOrMinutesAndSeconds)
{
    // A lone number is minutes, and the total is kept between 0 and 3600: "90" would be 5400 and
    // is cut. Parts are added without limiting the seconds, so "1:75" is 60 + 75 = 135 and "1:-30"
    // is 60 - 30 = 30. Empty parts are dropped, so ":30" is 30 minutes. The largest 64-bit number
    // must be limited without overflowing when turned into seconds; one too long for 64 bits is
    // rejected.
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"5", 300},
        {"90", 3600},
        {"1:30", 90},
        {"1:75", 135},
        {"+2:00", 120},
        {"2 : 05", 125},
        {"\t2\t:05", 125},
        {"-3", 0},
        {"1:-30", 30},
        {"5:", 300},
        {"::5", 300},
        {":30", 1800},
        {"", std::nullopt},
        {"1:2:3", std::nullopt},
        {"1.5", std::nullopt},
        {"1 30", std::nullopt},
        {"ab", std::nullopt},
        {"9223372036854775807", 3600},
        {"-9223372036854775807", 0},
        {"9223372036854775807:9223372036854775807", 3600},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(TimeField::parse(QString::fromUtf8(text)), expected);
    }
}

/// The fields read whole numbers in the user's locale: English (UK) here, whose group
/// separator "1,000" shows is rejected. The skin comes from a fresh station.
class TimeFieldTest : public ::testing::Test {
protected:
    TimeFieldTest()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        test::resetSkin();
    }
    ~TimeFieldTest() override
    {
        QLocale::setDefault(savedLocale);
        test::resetSkin();
    }

    test::TempStation station;
    // Takes the default locale as it is when the member is constructed, before the constructor's
    // body changes it, so the destructor can put it back.
    QLocale savedLocale;
};

TEST_F(TimeFieldTest, CommitsOnLeavingAndKeepsTypedTextAgainstOutsideChanges)
{
    QWidget window;
    auto* field = new TimeField(&window);
    // Gives the focus somewhere to go, since leaving the time field is what commits it.
    auto* other = new QLineEdit(&window);
    other->move(0, 40);
    std::vector<int> stored;
    QObject::connect(field, &TimeField::secondsEdited, [&](int s) { stored.push_back(s); });
    field->setSeconds(1800);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(field->text(), "30:00");

    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, "1:75");
    field->setSeconds(600); // an outside change while typing
    EXPECT_EQ(field->text(), "1:75");
    other->setFocus();
    // "1:75" is stored as 135 and shown tidied as 2:15. The 600 set meanwhile is lost: what was
    // typed wins.
    EXPECT_EQ(stored, std::vector<int>{135});
    EXPECT_EQ(field->text(), "2:15");

    // Leaving without typing commits the unchanged text again; rejected text snaps back.
    field->setFocus();
    other->setFocus();
    EXPECT_EQ(stored, (std::vector<int>{135, 135}));
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, "1 30");
    QTest::keyClick(field, Qt::Key_Return);
    // The count is still 2, so rejected text sends no signal, not even with the old value.
    EXPECT_EQ(stored.size(), 2u);
    EXPECT_EQ(field->text(), "2:15");
    field->setSeconds(3600);
    other->setFocus();
    field->setSeconds(3600);
    // The top of the range is shown as sixty minutes, not as an hour.
    EXPECT_EQ(field->text(), "60:00");
}

TEST_F(TimeFieldTest, MinSecBoxesClampEachPartAndTheTotal)
{
    struct Case {
        int seconds;
        bool minutesBox;
        QString typed;
        int stored;
    };
    // A part is limited first, then the total. Typing 75 minutes over 0:30 gives 59 * 60 + 30 =
    // 3570; -5 seconds over 2:05 gives 0 seconds, so 120; 30 seconds over 60:00 would be 3630 and
    // is cut to 3600. "x" and "1,000" are rejected and leave the value alone.
    const Case cases[] = {
        {30, true, "75", 59 * 60 + 30}, {125, false, "-5", 120}, {3600, false, "30", 3600},
        {3600, true, "x", 3600},        {61, true, "1,000", 61},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        MinSecField field;
        field.setSeconds(c.seconds);
        // Starts at the initial value, so a rejected entry passes whether the field stays silent
        // or sends the old value again.
        int stored = c.seconds;
        QObject::connect(&field, &MinSecField::secondsEdited, [&](int s) { stored = s; });
        CommitLineEdit* box = c.minutesBox ? field.minutesBox() : field.secondsBox();
        box->setText(c.typed);
        // Setting the text is no commit by itself, so the signal is sent by hand in place of
        // Return or a loss of focus.
        Q_EMIT box->committed();
        EXPECT_EQ(stored, c.stored);
    }
    MinSecField full;
    full.setSeconds(3600);
    // Typed minutes stop at 59, yet a full hour set from outside is shown as 60 and 0.
    EXPECT_EQ(full.minutesBox()->text(), "60");
    EXPECT_EQ(full.secondsBox()->text(), "0");
}

TEST_F(TimeFieldTest, TimeOfDayBoxesLimitEachUnitWithoutCarrying)
{
    using B = TimeOfDayField::Box;
    struct Case {
        int seconds;
        B box;
        qint64 value;
        bool hours;
        int result;
    };
    // The value replaces one unit and is limited within it, with no carry into the next. 45296 is
    // 12:34:56, so -4 seconds becomes 0 and leaves 45240. 125 is 2:05, so 7 minutes gives 420 + 5
    // = 425. 99 seconds over 59:59 stays at 59, so 3599.
    const Case cases[] = {
        {0, B::hours, 25, true, 23 * 3600},   {0, B::minutes, 75, true, 59 * 60},
        {45296, B::seconds, -4, true, 45240}, {125, B::minutes, 7, false, 425},
        {3599, B::seconds, 99, false, 3599},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(TimeOfDayField::entered(c.seconds, c.box, c.value, c.hours), c.result);
    }
    TimeOfDayField field(true);
    int stored = 0;
    QObject::connect(&field, &TimeOfDayField::secondsEdited, [&](int s) { stored = s; });
    const std::pair<B, const char*> typed[] = {{B::hours, "12"}, {B::minutes, "34"}, {B::seconds, "56"}};
    // The commits build up one time: 12 hours are 43200, 34 minutes add 2040 and 56 seconds add
    // 56, giving 45296. A commit must therefore keep what the other boxes hold.
    for (const auto& [box, text] : typed) {
        field.box(box)->setText(text);
        Q_EMIT field.box(box)->committed();
    }
    EXPECT_EQ(stored, 45296);
    field.box(B::minutes)->setText("x");
    Q_EMIT field.box(B::minutes)->committed();
    // Text that isn't a number is replaced by the minutes last accepted.
    EXPECT_EQ(field.box(B::minutes)->text(), "34");
}

} // namespace
