#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

namespace quorvane {

/// Runs a piece of screen work once at the end of the current turn of the event loop, however
/// many times it was asked for in that turn. A store can announce a change many times in one
/// turn (an import announces every track it adds); a screen that rebuilds on each would hold
/// up the main thread, where one rebuild after the last announcement shows the same. Main
/// thread.
class OncePerTurn : public QObject {
public:
    OncePerTurn(std::function<void()> work, QObject* parent);

    /// The work runs when this turn's events are handled; asking again before then adds nothing.
    void request();
    /// Runs pending work at once, for a change the operator made and expects to see now.
    void runNow();
    /// The work was done another way (a full rebuild): drops the pending run.
    void cancel();
    bool isPending() const { return m_timer.isActive(); }

private:
    std::function<void()> m_work;
    QTimer m_timer;
};

} // namespace quorvane
