/*
 * Carries a signal from the handler to the event loop as one byte through a socket pair:
 * onSignal() writes it, the notifier wakes readSignal(), and that emits quitRequested(). The pair
 * is global because a signal handler gets no object pointer.
 */
#include "app/QuitSignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace quorvane {

namespace {
// [0] is written by the handler, [1] read by the event loop.
int g_pipe[2] = {-1, -1};

void onSignal(int signal)
{
    const unsigned char number = static_cast<unsigned char>(signal);
    // Nothing to do when the pipe is full: a quit is already on its way.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[0], &number, 1);
}

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
} // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent)
{
    // Non-blocking on both ends: the handler cannot hang on a full buffer, and the loop in
    // readSignal() ends once the buffer is empty. On failure no handler is installed and
    // m_notifier stays null.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0) {
        qWarning("Could not set up the quit signals; SIGTERM ends the program without saving.");
        return;
    }
    m_notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::readSignal);
    // Installed last, when the pair and its notifier exist, so the handler has somewhere to write.
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : kSignals)
        ::sigaction(s, &action, nullptr);
}

QuitSignals::~QuitSignals()
{
    if (!m_notifier)
        return;
    // Default actions return before the descriptors close, or a late signal could write to a
    // closed or reused number.
    for (int s : kSignals)
        std::signal(s, SIG_DFL);
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void QuitSignals::readSignal()
{
    unsigned char number = 0;
    // Each waiting byte emits once, so receivers must cope with repeats.
    while (::read(g_pipe[1], &number, 1) == 1) {
        const char* name = number == SIGTERM ? "SIGTERM" : number == SIGINT ? "SIGINT" : "SIGHUP";
        Q_EMIT quitRequested(QString::fromLatin1(name));
    }
}

} // namespace quorvane
