/*
 * Shows one timed event as a row of controls and writes each change straight to the event store.
 * The row keeps only the event's id: current() fetches a fresh copy, edit() changes and saves that
 * copy, and refresh() shows the result. Until build() is called the row has no controls and just
 * reserves a height, though refresh() already works. The date picker goes through a draft date
 * kept in the row, which is stored only while the event repeats as once.
 */
#include "ui/screens/scheduling/EventRow.h"

#include "core/Clock.h"
#include "library/LibraryStore.h"
#include "scheduling/AutoDJ.h"
#include "scheduling/TimedEventStore.h"
#include "ui/screens/scheduling/EntryFields.h"
#include "ui/screens/scheduling/SchedulingRules.h"
#include "ui/screens/scheduling/ScreenParts.h"
#include "ui/toolkit/TimeOfDayField.h"
#include "ui/screens/scheduling/TrackPickButton.h"
#include "ui/toolkit/BrushedMetal.h"
#include "ui/toolkit/LED.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackFonts.h"
#include "ui/toolkit/RackToggleStyle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvane {

using ScreenParts::caption;
using ScreenParts::indexOfData;
using ScreenParts::picker;

namespace {

// `once` leaves the switch for the last return, which also gives every path a result.
QString repeatLabel(EventRepeat repeat)
{
    switch (repeat) {
    case EventRepeat::hourly:
        return QStringLiteral("Every hour");
    case EventRepeat::daily:
        return QStringLiteral("Every day");
    case EventRepeat::weekly:
        return QStringLiteral("Weekly");
    case EventRepeat::once:
        break;
    }
    return QStringLiteral("Once, on a date");
}

} // namespace

// Makes no controls, so a row costs little until build(). The stores and the player are references
// and must outlive the row.
EventRow::EventRow(int64_t eventID, TimedEventStore& store, LibraryStore& library, AutoDJ& dj,
                   QAbstractItemModel* categories, QWidget* parent)
    : QWidget(parent), m_eventID(eventID), m_store(store), m_library(library), m_dj(dj),
      m_categories(categories), m_draftDate(now())
{}

// Defined where EntryFields is a complete type, because a unique_ptr cannot destroy a type that is
// only declared.
EventRow::~EventRow() = default;

void EventRow::build()
{
    if (m_built)
        return;
    // Set ahead of the refresh() below, which fills the controls only in a built row.
    m_built = true;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(8);
    buildLineOne(column);
    buildLineTwo(column);
    // The model must be in place before refresh() looks up the event's category in it. The picker
    // is created by buildLineTwo(), so this cannot come earlier.
    m_category->setModel(m_categories);
    buildLineThree(column);
    buildLineFour(column);
    refresh();
    // Controls made in a row already on screen show now rather than on the next pass of the
    // event loop; those the event's repeat hides stay hidden.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->testAttribute(Qt::WA_WState_ExplicitShowHide))
            child->show();
    updateGeometry();
}

// After build() the size comes from the controls, so a new height is remembered but needs no new
// layout.
void EventRow::setPlaceholderHeight(int height)
{
    if (height == m_placeholderHeight)
        return;
    m_placeholderHeight = height;
    if (!m_built)
        updateGeometry();
}

QSize EventRow::sizeHint() const
{
    return m_built ? QWidget::sizeHint() : QSize(0, m_placeholderHeight);
}

QSize EventRow::minimumSizeHint() const
{
    // The same height as the hint, so a layout cannot squeeze an unbuilt row below its
    // placeholder.
    return m_built ? QWidget::minimumSizeHint() : QSize(0, m_placeholderHeight);
}

// The handlers use clicked, textEdited and activated, which only the operator sets off, so fill()
// does not trigger them. The date picker is the exception and relies on a signal blocker there.
void EventRow::buildLineOne(QLayout* column)
{
    const SkinPalette& skin = Rack::current();
    auto* line = new QHBoxLayout;
    line->setSpacing(10);

    m_enabled = new QCheckBox(this);
    m_enabled->setObjectName(QStringLiteral("enabledToggle"));
    m_enabled->setToolTip(QStringLiteral("Enabled"));
    RackToggleStyle::apply(m_enabled, skin.green);
    connect(m_enabled, &QCheckBox::clicked, this,
            [this](bool on) { edit([on](TimedEvent& e) { e.enabled = on; }); });
    line->addWidget(m_enabled);

    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("nameField"));
    m_name->setPlaceholderText(QStringLiteral("Event name"));
    m_name->setMaximumWidth(200);
    // Fires on each keystroke, so the name is saved as it is typed. Capturing `name` by reference
    // is fine because edit() runs the change before it returns.
    connect(m_name, &QLineEdit::textEdited, this,
            [this](const QString& name) { edit([&name](TimedEvent& e) { e.name = name; }); });
    line->addWidget(m_name);

    m_repeat = picker(140, 140, "violet", this);
    m_repeat->setObjectName(QStringLiteral("repeatPicker"));
    for (EventRepeat repeat : kAllEventRepeats)
        m_repeat->addItem(repeatLabel(repeat), int(repeat));
    connect(m_repeat, &QComboBox::activated, this, [this](int index) {
        const auto repeat = EventRepeat(m_repeat->itemData(index).toInt());
        edit([repeat](TimedEvent& e) {
            e.repeatMode = repeat;
            // An event that becomes hourly with a count of 1 or less starts at three plays an hour
            // and waits for the song to end. One that already had 4 keeps its 4 and its interrupt
            // switch.
            if (repeat == EventRepeat::hourly && e.timesPerHour <= 1) {
                e.timesPerHour = 3;
                e.interrupt = false;
            }
            // A once event needs a date, so a missing one becomes the present moment; a date left
            // from earlier is kept.
            if (repeat == EventRepeat::once && !e.date)
                e.date = now();
        });
    });
    line->addWidget(m_repeat);

    m_times = picker(130, 130, "violet", this);
    m_times->setObjectName(QStringLiteral("timesPicker"));
    m_times->setToolTip(
        QStringLiteral("Spread evenly through the hour. 3× starting at :00 gives :00, :20 and :40."));
    // The entries carry 1 to 12, the same range fill() clamps to, so its lookup has an entry for
    // every clamped count.
    m_times->addItem(QStringLiteral("once an hour"), 1);
    for (int n = 2; n <= 12; ++n)
        m_times->addItem(QStringLiteral("%1× an hour").arg(n), n);
    connect(m_times, &QComboBox::activated, this, [this](int index) {
        const int times = m_times->itemData(index).toInt();
        edit([times](TimedEvent& e) { e.timesPerHour = times; });
    });
    line->addWidget(m_times);

    m_weekday = picker(120, 120, "violet", this);
    m_weekday->setObjectName(QStringLiteral("weekdayPicker"));
    for (int d = 0; d < 7; ++d)
        m_weekday->addItem(TimedEvent::weekdayNames.value(d), d);
    connect(m_weekday, &QComboBox::activated, this, [this](int index) {
        const int day = m_weekday->itemData(index).toInt();
        edit([day](TimedEvent& e) { e.weekday = day; });
    });
    line->addWidget(m_weekday);

    m_date = new QDateEdit(this);
    m_date->setObjectName(QStringLiteral("datePicker"));
    m_date->setCalendarPopup(true);
    m_date->setFixedWidth(150);
    m_date->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    // dateChanged also fires when code sets the date, which is why fill() blocks this control.
    connect(m_date, &QDateEdit::dateChanged, this, &EventRow::chooseDate);
    line->addWidget(m_date);

    m_firstAt = caption(QStringLiteral("first at"), skin.textDim, this);
    line->addWidget(m_firstAt);
    // Two time fields share this place: hourly events use minutes and seconds past the hour, the
    // other repeats a time of day. Each writes its own field of the event, so switching the repeat
    // back finds the earlier time again.
    m_pastHour = new TimeOfDayField(false, this);
    m_pastHour->setObjectName(QStringLiteral("pastHour"));
    m_pastHour->setToolTip(
        QStringLiteral("Minutes and seconds past the top of the hour for the first play."));
    connect(m_pastHour, &TimeOfDayField::secondsEdited, this,
            [this](int s) { edit([s](TimedEvent& e) { e.secondsPastHour = s; }); });
    line->addWidget(m_pastHour);
    m_timeOfDay = new TimeOfDayField(true, this);
    m_timeOfDay->setObjectName(QStringLiteral("timeOfDay"));
    connect(m_timeOfDay, &TimeOfDayField::secondsEdited, this,
            [this](int s) { edit([s](TimedEvent& e) { e.secondsOfDay = s; }); });
    line->addWidget(m_timeOfDay);
    line->addStretch(1);

    m_playNow = ScreenParts::key(QStringLiteral("Play Now"), skin.green, false, this);
    m_playNow->setObjectName(QStringLiteral("playNow"));
    m_playNow->setToolTip(
        QStringLiteral("Plays this event immediately, to check the track and settings without waiting."));
    connect(m_playNow, &QPushButton::clicked, this, [this] {
        // This is a copy and is not saved, so the change to it below reaches only the player.
        std::optional<TimedEvent> event = current();
        if (!event)
            return;
        // The check always starts at once; the stored switch stays as it is.
        event->interrupt = true;
        m_dj.play(*event);
    });
    line->addWidget(m_playNow);
    m_delete = ScreenParts::key(QStringLiteral("✕"), skin.red, false, this);
    m_delete->setObjectName(QStringLiteral("deleteEvent"));
    m_delete->setToolTip(QStringLiteral("Delete this event"));
    m_delete->setAccessibleName(QStringLiteral("Delete"));
    // Touches only the store; the row hides at its next refresh(), when current() no longer finds
    // the event.
    connect(m_delete, &QPushButton::clicked, this, [this] { m_store.remove(m_eventID); });
    line->addWidget(m_delete);
    // addItem() takes the line as a plain item and gives its widgets no parent. Every control is
    // therefore created with the row as parent, which is also what lets build() find them as
    // direct children.
    column->addItem(line);
}

void EventRow::buildLineTwo(QLayout* column)
{
    const SkinPalette& skin = Rack::current();
    auto* line = new QHBoxLayout;
    line->setSpacing(10);
    line->addWidget(caption(QStringLiteral("Plays"), skin.textDim, this));
    m_category = ScreenParts::longPicker(240, "amber", this);
    m_category->setObjectName(QStringLiteral("categoryPicker"));
    connect(m_category, &QComboBox::activated, this, [this](int index) {
        const QVariant data = m_category->itemData(index);
        // An entry without data means no category, which is stored as an empty optional and not as
        // an id of 0.
        const std::optional<int64_t> category =
            data.isValid() ? std::optional<int64_t>(data.toLongLong()) : std::nullopt;
        edit([this, category](TimedEvent& e) {
            e.categoryID = category;
            if (!e.trackID)
                return;
            // A chosen track survives only if the new category holds it. With track 7 chosen, a
            // category holding 3 and 9 clears it, while one holding 7 and 9 keeps it.
            const std::vector<Track> held = m_library.tracks(category);
            if (std::none_of(held.begin(), held.end(), [&](const Track& t) { return t.id == *e.trackID; }))
                e.trackID.reset();
        });
    });
    line->addWidget(m_category);
    // The tracks come from a function that reads the event's category each time it is called, so
    // the button needs no notice when the category changes.
    m_track = new TrackPickButton(
        m_library, [this] { return m_library.tracks(current() ? current()->categoryID : std::nullopt); },
        this);
    m_track->setObjectName(QStringLiteral("trackPicker"));
    m_track->setFixedWidth(280);
    connect(m_track, &TrackPickButton::chosen, this,
            [this](std::optional<int64_t> id) { edit([id](TimedEvent& e) { e.trackID = id; }); });
    line->addWidget(m_track);
    m_interrupt = new QCheckBox(QStringLiteral("Interrupt what's playing"), this);
    m_interrupt->setObjectName(QStringLiteral("interruptToggle"));
    m_interrupt->setFont(ScreenParts::captionFont());
    m_interrupt->setToolTip(
        QStringLiteral("On: cuts into the song at the exact second. Off: waits for the song to end "
                       "— normally what you want for a station ID."));
    RackToggleStyle::apply(m_interrupt, skin.red);
    connect(m_interrupt, &QCheckBox::clicked, this,
            [this](bool on) { edit([on](TimedEvent& e) { e.interrupt = on; }); });
    line->addWidget(m_interrupt);
    line->addStretch(1);
    column->addItem(line);
}

void EventRow::buildLineThree(QLayout* column)
{
    const SkinPalette& skin = Rack::current();
    auto* line = new QHBoxLayout;
    line->setSpacing(10);
    line->addWidget(caption(QStringLiteral("Enters"), skin.textDim, this));
    // Each change is applied to the three fields of a single copy, so a choice that alters both
    // entry and stay is saved once.
    m_entryFields = std::make_unique<EntryFields>(
        this, EntryFields::Widths{100, 230, 100 + 22}, [this](const EntryFields::Change& change) {
            edit([&change](TimedEvent& e) { change(e.transition, e.stay, e.overlapSeconds); });
        });
    line->addWidget(m_entryFields->entry());
    line->addWidget(caption(QStringLiteral("While it plays, the song on air"), skin.textDim, this));
    line->addWidget(m_entryFields->stay());
    line->addWidget(m_entryFields->overlap());
    line->addStretch(1);
    column->addItem(line);
}

// Both controls start empty; fill() sets the lamp, the text and its colour.
void EventRow::buildLineFour(QLayout* column)
{
    const SkinPalette& skin = Rack::current();
    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    m_lamp = new LED(false, skin.green, 7, false, this);
    m_lamp->setObjectName(QStringLiteral("lamp"));
    line->addWidget(m_lamp, 0, Qt::AlignVCenter);
    m_next = caption(QString(), skin.green, this);
    m_next->setObjectName(QStringLiteral("nextText"));
    line->addWidget(m_next, 1);
    column->addItem(line);
}

// Returns a copy, or nothing once the event has left the store. Callers must handle the empty
// case, since an event can be removed while its row still exists.
std::optional<TimedEvent> EventRow::current() const
{
    for (const TimedEvent& e : m_store.events()) {
        if (e.id == m_eventID)
            return e;
    }
    return std::nullopt;
}

// Every stored change made in this row passes through here, apart from deletion. Starting from the
// store's present copy keeps fields that were changed elsewhere since the last refresh(). An event
// that is gone is not saved again.
void EventRow::edit(const std::function<void(TimedEvent&)>& change)
{
    std::optional<TimedEvent> event = current();
    if (!event)
        return;
    change(*event);
    m_store.save(*event);
    refresh();
}

void EventRow::chooseDate(const QDate& day)
{
    // The picker sets the day; the time of day the draft carried stays.
    const QDateTime draft = toDateTime(m_draftDate);
    // The draft is updated before anything is stored, so storeDraftDate() sees a difference from
    // the event's date and writes it.
    m_draftDate = fromDateTime(QDateTime(day, draft.time()));
    storeDraftDate();
}

// Nothing is written before refresh() has loaded the draft, as until then it holds only the time
// the row was made. The equality test also ends the loop of edit(), refresh() and this method:
// after the save both dates match and the next call returns. A missing date never equals the
// draft, so it gets filled in.
void EventRow::storeDraftDate()
{
    const std::optional<TimedEvent> event = current();
    if (!m_draftLoaded || !event || event->repeatMode != EventRepeat::once || event->date == m_draftDate)
        return;
    edit([this](TimedEvent& e) { e.date = m_draftDate; });
}

// May save as well as show: a once event whose date differs from the draft is written at the end.
// `e` refers to the local copy, so it stays valid through that save.
void EventRow::refresh()
{
    const std::optional<TimedEvent> found = current();
    setVisible(found.has_value());
    if (!found)
        return;
    const TimedEvent& e = *found;

    // The first pass takes the event's date, or the present moment if it has none. Later only a
    // date that differs from the one last seen replaces the draft. If the 3rd was seen and the
    // operator picks the 5th, a stored 3rd leaves the draft alone, but a 9th set elsewhere
    // replaces it.
    if (!m_draftLoaded) {
        m_draftDate = e.date.value_or(now());
        m_draftLoaded = true;
    } else if (e.date && e.date != m_seenDate && *e.date != m_draftDate) {
        m_draftDate = *e.date;
    }
    // Recorded for unbuilt rows too, so the comparison above holds whenever build() comes.
    m_seenDate = e.date;
    if (m_built)
        fill(e);

    // A once event shown for the first time without a date takes the picker's day.
    if (e.repeatMode == EventRepeat::once)
        storeDraftDate();
}

// Needs the controls, so it runs only after build(). It writes nothing to the store.
void EventRow::fill(const TimedEvent& e)
{
    const SkinPalette& skin = Rack::current();
    const bool once = e.repeatMode == EventRepeat::once;
    const bool hourly = e.repeatMode == EventRepeat::hourly;
    {
        const QSignalBlocker b1(m_enabled), b2(m_repeat), b3(m_times), b4(m_weekday), b5(m_date),
            b6(m_category), b7(m_interrupt);
        m_enabled->setChecked(e.enabled);
        // Setting equal text would still move the cursor to the end, which would disturb typing,
        // as every keystroke leads back here through edit().
        if (m_name->text() != e.name)
            m_name->setText(e.name);
        m_repeat->setCurrentIndex(indexOfData(m_repeat, int(e.repeatMode)));
        // Limits only what is shown: a stored 0 appears as 1 and a 15 as 12, and the event keeps
        // its number.
        m_times->setCurrentIndex(indexOfData(m_times, std::clamp(e.timesPerHour, 1, 12)));
        m_weekday->setCurrentIndex(indexOfData(m_weekday, e.weekday));
        // Shows the draft instead of the event's date, so the picker has a day even when the event
        // has none.
        m_date->setDate(toDateTime(m_draftDate).date());
        // Without a category the first entry is chosen, so the model must keep its entry for no
        // category at the top.
        m_category->setCurrentIndex(
            e.categoryID ? indexOfData(m_category, QVariant::fromValue<qlonglong>(*e.categoryID)) : 0);
        m_interrupt->setChecked(e.interrupt);
    }
    m_entryFields->show(e.transition, e.stay, e.overlapSeconds);
    // Hourly shows the count and the past-hour field, weekly the weekday and time of day, once the
    // date and time of day, and daily the time of day alone.
    m_times->setVisible(hourly);
    m_weekday->setVisible(e.repeatMode == EventRepeat::weekly);
    m_date->setVisible(once);
    m_firstAt->setVisible(hourly);
    m_pastHour->setVisible(hourly);
    m_timeOfDay->setVisible(!hourly);
    m_pastHour->setSeconds(e.secondsPastHour);
    m_timeOfDay->setSeconds(e.secondsOfDay);
    m_track->setSelection(e.trackID);

    // One reading of the time serves both the search and the text, so they cannot disagree across
    // a second's change.
    const Date t = now();
    const std::optional<Date> next = e.nextFire(t);
    // The lamp needs an enabled event and a next time, while the text colour below follows the
    // next time alone.
    m_lamp->setOn(e.enabled && next.has_value());
    m_next->setText(SchedulingRules::eventNextText(e, next, t));
    ScreenParts::setInk(m_next, next ? skin.green : skin.amber);
}

void EventRow::paintEvent(QPaintEvent*)
{
    const SkinPalette& skin = Rack::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Moved in by half a point so the one-point outline lies fully inside the row: a width of 100
    // is drawn from 0.5 to 99.5.
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(area, 8, 8);
    p.save();
    p.setClipPath(shape);
    BrushedMetal::paint(p, area, skin.steel2);
    // The clip is lifted before the outline, which runs along the clip's edge and would lose its
    // outer half.
    p.restore();
    p.setPen(QPen(skin.hairline, 1));
    p.drawPath(shape);
}

} // namespace quorvane
