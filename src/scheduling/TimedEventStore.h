#pragma once

#include "scheduling/TimedEvent.h"

#include <QObject>

#include <vector>

namespace quorvane {

class Database;

/// The station's timed events, the only user of the table timed_events. Edits are stored at
/// once and published only when stored. Main thread only.
class TimedEventStore : public QObject {
    Q_OBJECT
public:
    explicit TimedEventStore(Database& db, QObject* parent = nullptr);

    /// In the order of the last reload: ascending time of day.
    const std::vector<TimedEvent>& events() const { return m_events; }

    /// Replaces the list with the table's rows.
    void reload();
    /// Writes one event back and replaces it where it stands. An event equal to the stored
    /// one writes nothing. True when the database holds the event as given.
    bool save(const TimedEvent& event);
    /// Adds the events screen's "New event": weekly on Friday at 19:00:00, every other column
    /// at its table default; then reloads. A failed insert leaves the list as it was.
    void addNewEvent();
    /// Deletes one event.
    void remove(int64_t id);

Q_SIGNALS:
    void eventsChanged();

private:
    Database& m_db;
    std::vector<TimedEvent> m_events;
};

} // namespace quorvane
