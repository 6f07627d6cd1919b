#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QTimer>

namespace quorvane {

/// The one breathing rhythm every pulsing lamp follows: a phase that eases in and out from
/// 0 (full) to 1 (dim) over 0.75 s and back, for ever. It ticks only while some lamp is on
/// and pulsing. Tests drive it by hand: setDriven(true) stops the timer and advance() moves
/// the time. Main thread.
class PulseClock : public QObject {
    Q_OBJECT
public:
    static constexpr int kHalfPeriodMs = 750;

    static PulseClock& instance();

    /// 0 at full brightness, 1 at the dim end.
    qreal phase() const { return m_phase; }
    bool isRunning() const { return !m_subscribers.isEmpty(); }

    void subscribe(const QObject* lamp);
    void unsubscribe(const QObject* lamp);

    void setDriven(bool driven);
    void advance(int ms);

    /// The eased phase at `ms` after the pulse began.
    static qreal phaseAt(qint64 ms);

Q_SIGNALS:
    void phaseChanged();

private:
    PulseClock();
    void setTime(qint64 ms);

    QSet<const QObject*> m_subscribers;
    QTimer m_timer;
    QElapsedTimer m_elapsed;
    qint64 m_base = 0;
    qint64 m_time = 0;
    qreal m_phase = 0;
    bool m_driven = false;
};

} // namespace quorvane
