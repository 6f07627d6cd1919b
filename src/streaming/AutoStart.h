#pragma once

#include "core/Models.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <optional>

namespace quorvane {

class AutoDJ;
class StreamingHub;

/// The station alarm: at its minute of the day, on the chosen weekdays, it switches the
/// Auto DJ to AUTO and, when asked to, connects the first stream server. It fires at most
/// once a date (the date is kept in the user defaults, so a restart inside the minute does
/// not fire it again). A check runs every 5 s from the injectable clock. Main thread.
class AutoStart : public QObject {
    Q_OBJECT
public:
    static constexpr int kCheckMs = 5000;

    AutoStart(AutoDJ& dj, StreamingHub& hub, QObject* parent = nullptr);

    bool enabled() const { return m_enabled; }
    /// Saves, and re-arms for today when the minute still lies ahead.
    void setEnabled(bool on);
    /// Minutes after local midnight, hour × 60 + minute.
    int minuteOfDay() const { return m_minuteOfDay; }
    void setMinuteOfDay(int minute);
    /// Calendar weekdays, Sunday 1 … Saturday 7; empty = every day.
    const QSet<int>& weekdays() const { return m_weekdays; }
    void setWeekdays(const QSet<int>& days);
    bool alsoStream() const { return m_alsoStream; }
    void setAlsoStream(bool on);
    /// When it last fired in this run.
    std::optional<Date> lastFired() const { return m_lastFired; }

    /// Today at the start minute.
    Date time() const;
    /// Takes the hour and minute of `t` in local time as the start minute.
    void setTime(Date t);
    /// "06:00".
    QString timeText() const;

    /// Fires at once, without recording the date ("Start Now").
    void fireNow();
    /// The periodic check; public so that a simulated clock can drive it.
    void check();

Q_SIGNALS:
    void changed();

private:
    void save();
    void armedToday();
    static int currentMinute();
    static QString today();

    AutoDJ& m_dj;
    StreamingHub& m_hub;
    bool m_enabled = false;
    int m_minuteOfDay = 360;
    QSet<int> m_weekdays;
    bool m_alsoStream = true;
    std::optional<Date> m_lastFired;
    QString m_firedOn;
    QTimer m_timer;
};

} // namespace quorvane
