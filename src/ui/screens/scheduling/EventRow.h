#pragma once

#include "core/Models.h"
#include "scheduling/TimedEvent.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAbstractItemModel;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quorvane {

class AutoDJ;
class EntryFields;
class LED;
class LibraryStore;
class TimeOfDayField;
class TimedEventStore;
class TrackPickButton;

/// One timed event, edited in place: its switch and name, how it repeats and when, what it
/// plays, whether it interrupts, how it enters and what the song on air does meanwhile, and
/// when it fires next. Each change saves the whole event at once; Play Now plays it at once
/// (always interrupting, the stored switch untouched); the delete key removes it. The row
/// keeps the date a once event's picker shows across reorders.
///
/// A row starts as a plain panel of the height its controls take and builds them when the
/// list first needs them shown (build()): a station with hundreds of events opens at once.
/// Until then it still follows its event (the once date is kept and saved). Main thread.
class EventRow : public QWidget {
    Q_OBJECT
public:
    /// `categories`: the category choices all rows share ("Any category", then each path).
    EventRow(int64_t eventID, TimedEventStore& store, LibraryStore& library, AutoDJ& dj,
             QAbstractItemModel* categories, QWidget* parent = nullptr);
    ~EventRow() override;

    int64_t eventID() const { return m_eventID; }
    /// Shows the event as the store holds it now; hides the row when it left the list.
    void refresh();
    /// Builds the controls and shows the event in them; nothing once built.
    void build();
    bool isBuilt() const { return m_built; }
    /// The height the row takes before its controls are built (that of a built row).
    void setPlaceholderHeight(int height);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    /// The day the once event's picker shows.
    Date draftDate() const { return m_draftDate; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<TimedEvent> current() const;
    /// Puts the event into the controls.
    void fill(const TimedEvent& e);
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
    QAbstractItemModel* m_categories;
    bool m_built = false;
    int m_placeholderHeight = 0;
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
    std::unique_ptr<EntryFields> m_entryFields;
    LED* m_lamp = nullptr;
    QLabel* m_next = nullptr;
};

} // namespace quorvane
