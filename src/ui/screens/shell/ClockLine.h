#pragma once

#include <QTimer>
#include <QWidget>

namespace quorvane {

class ClockStore;

/// The transport's clock line: the name of the hour clock on air, in capitals ("NO CLOCK"
/// for an hour without one), and the time of day with seconds in the locale's form. It
/// reads the station clock once a second.
class ClockLine : public QWidget {
    Q_OBJECT
public:
    explicit ClockLine(ClockStore& clocks, QWidget* parent = nullptr);

    QString clockName() const { return m_clockName; }
    QString timeText() const { return m_time; }
    /// Reads the station clock now (the timer does this every second).
    void refresh();

    /// The time of day as hours, minutes and seconds in the locale's form.
    static QString formatTimeOfDay(const QTime& time);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ClockStore& m_clocks;
    QTimer m_timer;
    QString m_clockName;
    QString m_time;
};

} // namespace quorvane
