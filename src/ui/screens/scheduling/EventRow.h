#pragma once

#include "core/Models.h"
#include "scheduling/TimedEvent.h"

#include <QWidget>

#include <functional>
#include <optional>

class QAbstractItemModel;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace quorvane {

class AutoDJ;
class LED;
class LibraryStore;
class TimeOfDayField;
class TimedEventStore;
class TrackPickButton;

/// One timed event, edited in place: its switch and name, how it repeats and when, what it
/// plays, whether it interrupts, how it enters and what the song on air does meanwhile, and
/// when it fires next. Each change saves the whole event at once; Play Now plays it at once
/// (always interrupting, the stored switch untouched); the delete key removes it. The row
/// keeps the date a once event's picker shows across reorders. Main thread.
class EventRow : public QWidget {
    Q_OBJECT
public:
    /// `categories`: the category choices all rows share ("Any category", then each path).
    EventRow(int64_t eventID, TimedEventStore& store, LibraryStore& library, AutoDJ& dj,
             QAbstractItemModel* categories, QWidget* parent = nullptr);

    int64_t eventID() const { return m_eventID; }
    /// Shows the event as the store holds it now; hides the row when it left the list.
    void refresh();
    /// The day the once event's picker shows.
    Date draftDate() const { return m_draftDate; }

    // The controls, for the screen's tests.
    QCheckBox* enabledToggle() const { return m_enabled; }
    QLineEdit* nameField() const { return m_name; }
    QComboBox* repeatPicker() const { return m_repeat; }
    QComboBox* timesPicker() const { return m_times; }
    QComboBox* weekdayPicker() const { return m_weekday; }
    QDateEdit* datePicker() const { return m_date; }
    TimeOfDayField* timeOfDay() const { return m_timeOfDay; }
    TimeOfDayField* pastHour() const { return m_pastHour; }
    QPushButton* playNowButton() const { return m_playNow; }
    QPushButton* deleteButton() const { return m_delete; }
    QComboBox* categoryPicker() const { return m_category; }
    TrackPickButton* trackPicker() const { return m_track; }
    QCheckBox* interruptToggle() const { return m_interrupt; }
    QComboBox* entryPicker() const { return m_entry; }
    QComboBox* stayPicker() const { return m_stay; }
    QSpinBox* overlapStepper() const { return m_overlap; }
    LED* lamp() const { return m_lamp; }
    QLabel* nextText() const { return m_next; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<TimedEvent> current() const;
    void edit(const std::function<void(TimedEvent&)>& change);
    void buildLineOne(QLayout* column);
    void buildLineTwo(QLayout* column);
    void buildLineThree(QLayout* column);
    void buildLineFour(QLayout* column);
    void chooseDate(const QDate& day);
    /// Saves the picker's day when the once event's date differs from it.
    void storeDraftDate();

    int64_t m_eventID;
    TimedEventStore& m_store;
    LibraryStore& m_library;
    AutoDJ& m_dj;
    Date m_draftDate;
    bool m_draftLoaded = false;
    std::optional<Date> m_seenDate;

    QCheckBox* m_enabled = nullptr;
    QLineEdit* m_name = nullptr;
    QComboBox* m_repeat = nullptr;
    QComboBox* m_times = nullptr;
    QComboBox* m_weekday = nullptr;
    QDateEdit* m_date = nullptr;
    QLabel* m_firstAt = nullptr;
    TimeOfDayField* m_timeOfDay = nullptr;
    TimeOfDayField* m_pastHour = nullptr;
    QPushButton* m_playNow = nullptr;
    QPushButton* m_delete = nullptr;
    QComboBox* m_category = nullptr;
    TrackPickButton* m_track = nullptr;
    QCheckBox* m_interrupt = nullptr;
    QComboBox* m_entry = nullptr;
    QComboBox* m_stay = nullptr;
    QSpinBox* m_overlap = nullptr;
    LED* m_lamp = nullptr;
    QLabel* m_next = nullptr;
};

} // namespace quorvane
