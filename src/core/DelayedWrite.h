#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

namespace quorvane {

/// Writes a settings file once for a run of changes: the first change since the last write
/// starts the delay and later ones join it, so a fader drag or a typed word costs one synced
/// write rather than one per step. What is still unwritten goes out on flush() and when the
/// application quits; an owner whose state the write reads calls flush() in its destructor.
/// Main thread.
class DelayedWrite : public QObject {
    Q_OBJECT
public:
    DelayedWrite(int delayMs, std::function<void()> write, QObject* parent = nullptr);

    /// A change waits to be written.
    void schedule();
    /// Writes now when a change waits.
    void flush();
    bool pending() const { return m_pending; }

private:
    std::function<void()> m_write;
    QTimer m_timer;
    bool m_pending = false;
};

} // namespace quorvane
