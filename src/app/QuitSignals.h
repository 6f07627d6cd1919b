#pragma once

#include <QObject>

class QSocketNotifier;

namespace quorvane {

/// Turns SIGTERM, SIGINT and SIGHUP into a signal on the main thread, so that a terminal's
/// Ctrl+C, a logout or a service manager ends the program the way closing its window does:
/// through the event loop, with every store saved and the database closed. The handler
/// only writes the signal's number to a socket pair, which is all a handler may safely do;
/// the event loop reads it. One per process, made on the main thread.
class QuitSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

Q_SIGNALS:
    /// One of the signals arrived (main thread): `name` is "SIGTERM", "SIGINT" or "SIGHUP".
    void quitRequested(const QString& name);

private:
    void readSignal();

    QSocketNotifier* m_notifier = nullptr;
};

} // namespace quorvane
