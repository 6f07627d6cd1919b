#pragma once

#include <QObject>

namespace quorvane {

/// The on-air deck's elapsed and remaining seconds and the station output's level (linear
/// peak with decay, 0…1). Main thread.
class LiveState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    double elapsed() const { return m_elapsed; }
    double remaining() const { return m_remaining; }
    float level() const { return m_level; }

    void setTimes(double elapsed, double remaining)
    {
        m_elapsed = elapsed;
        m_remaining = remaining;
        Q_EMIT timesChanged();
    }
    void setLevel(float level)
    {
        m_level = level;
        Q_EMIT levelChanged();
    }

Q_SIGNALS:
    void timesChanged();
    void levelChanged();

private:
    double m_elapsed = 0;
    double m_remaining = 0;
    float m_level = 0;
};

} // namespace quorvane
