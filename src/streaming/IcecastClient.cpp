/*
 * Runs one source connection on its own thread. Each pass of run() makes an encoder, connects and
 * shakes hands through open(), then watches the link until it closes, stalls or is stopped. The
 * audio does not pass through that thread: beginEncoding() hooks the encoder to the station feed,
 * whose callback encodes and sends. stop() can act from another thread in the middle of this, so
 * the socket, encoder, subscription and titles are shared under m_lock, and endEncoding() may be
 * reached from both sides. States and title requests are queued to the thread the object lives on.
 */
#include "streaming/IcecastClient.h"

#include "streaming/AACEncoder.h"
#include "streaming/SourceHandshake.h"
#include "streaming/StationFeed.h"
#include "streaming/TCPClient.h"
#include "streaming/TitleUpdate.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>

#include <algorithm>
#include <chrono>

namespace quorvane {

namespace {
// Atomic because the task thread reads it at its waits while another thread may set it.
std::atomic<double> g_timeScale{1.0};

constexpr double kConnectTimeout = 10;
constexpr double kIcecastReplyWait = 5;
constexpr double kShoutcastReplyWait = 6;
constexpr double kLiveCheck = 0.5;
// A link whose queued audio makes no progress this long is lost: a hung server or a dead
// route that sends no reset would otherwise stay "on air" while listeners hear nothing.
constexpr double kStallLimit = 10;
// Scaled down for tests, but never so far that a busy machine's scheduling hiccup on
// loopback passes for a frozen server.
constexpr double kShortestStallLimit = 1;
// Not scaled, unlike the other waits: it is the step between two looks at the socket, not a
// time-out.
constexpr double kReplyPoll = 0.02;

double scaled(double seconds)
{
    return seconds * g_timeScale.load();
}
} // namespace

void IcecastClient::setTimeScaleForTesting(double scale)
{
    // Zero, a negative number or NaN falls back to real time, so no wait collapses to nothing.
    g_timeScale.store(scale > 0 ? scale : 1.0);
}

IcecastClient::IcecastClient(AudioServer server, QString password, StationFeed& feed, QObject* parent)
    : QObject(parent), m_server(std::move(server)), m_password(std::move(password)), m_feed(feed)
{}

IcecastClient::~IcecastClient()
{
    // Stopping first wakes a pause and closes the socket, so the join does not sit out a retry
    // pause. A client that was never started has no thread to join.
    stop();
    if (m_task.joinable())
        m_task.join();
}

void IcecastClient::start()
{
    if (m_running.exchange(true) || m_task.joinable())
        return;
    m_task = std::thread([this] { run(); });
}

void IcecastClient::stop()
{
    // The copy keeps the connection alive for the close() below even if run() resets m_tcp
    // meanwhile.
    std::shared_ptr<TCPClient> tcp;
    {
        std::lock_guard g(m_lock);
        // Cleared under the lock that pause() holds while testing it; otherwise the notification
        // could fall between that test and the wait and be lost.
        m_running.store(false);
        tcp = m_tcp;
        m_wake.notify_all();
    }
    // Must come after the block above: endEncoding() takes m_lock itself, and the mutex is not
    // recursive.
    endEncoding();
    if (tcp)
        tcp->close();
}

void IcecastClient::report(const LinkState& state)
{
    const auto at = std::chrono::steady_clock::now();
    QMetaObject::invokeMethod(
        this,
        [this, state, at] {
            // Stored in the queued call, not at once, so that with several reports waiting each
            // receiver reads the time belonging to its own state.
            m_stateTime = at;
            Q_EMIT stateChanged(state);
        },
        Qt::QueuedConnection);
}

bool IcecastClient::pause(double seconds)
{
    std::unique_lock g(m_lock);
    // The predicate keeps a spurious wake-up from shortening the wait, and returns at once when
    // the client is already stopped.
    m_wake.wait_for(g, std::chrono::duration<double>(seconds), [this] { return !m_running.load(); });
    return m_running.load();
}

void IcecastClient::run()
{
    int attempts = 0;
    for (;;) {
        // A stopped task leaves here, wherever in the pass the stop was noticed; this is what
        // makes idle the last state after stop(). A refusal leaves further down, with failed as
        // its last state.
        if (!m_running.load()) {
            report(LinkState::idle());
            break;
        }
        report(LinkState::connecting());

        // The encoder is made before the connection, so a bit rate it refuses never takes
        // the mount; the refusal shows as the server's state.
        std::optional<QString> refusal = AACEncoder::checkKbps(m_server.bitrateKbps);
        std::shared_ptr<AACEncoder> encoder;
        if (!refusal) {
            encoder = std::make_shared<AACEncoder>(m_server.bitrateKbps * 1000, m_feed.outputSampleRate());
            refusal = encoder->error();
        }
        if (refusal) {
            // No retry: the bit rate is part of the constant server record, so another pass would
            // ask for the same one.
            m_running.store(false);
            report(LinkState::failed(*refusal));
            break;
        }

        auto tcp = std::make_shared<TCPClient>();
        {
            // Published before connecting, so that stop() can close a connection still being made.
            std::lock_guard g(m_lock);
            m_tcp = tcp;
        }
        // stop() may have run after the check at the top of the loop but before m_tcp was set; it
        // then found no connection to close, so it is closed here.
        if (!m_running.load())
            tcp->close();
        bool refused = false;
        const std::optional<QString> error = open(*tcp, int64_t(encoder->sampleRate()), refused);
        double pauseSeconds = 3;
        if (!error) {
            report(LinkState::live());
            beginEncoding(tcp, encoder);
            QString song;
            {
                std::lock_guard g(m_lock);
                // A new connection has not been told any title. Without clearing this,
                // sendMetadata() would take the current song for a duplicate and skip it.
                m_lastSent.clear();
                song = m_lastSong;
            }
            if (!song.isEmpty())
                sendMetadata(song);
            const double stallLimit = std::max(scaled(kStallLimit), kShortestStallLimit);
            bool stalled = false;
            // The thread only watches here. A stall is noticed at the next check, so up to about
            // half a second after the limit.
            while (m_running.load() && !tcp->isClosed() && !stalled) {
                tcp->waitClosed(scaled(kLiveCheck));
                stalled = tcp->secondsWithoutProgress() >= stallLimit;
            }
            endEncoding();
            tcp->close();
            // After stop() no retry is announced; the top of the loop reports idle instead.
            if (m_running.load())
                report(LinkState::retrying(stalled ? kStalledMessage : QString("connection lost")));
            // A link that was live counts as the first failure: the pause now is 3 s, and if the
            // next attempt fails too it is 6 s.
            attempts = 1;
        } else if (refused) {
            endEncoding();
            tcp->close();
            m_running.store(false);
            report(LinkState::failed(*error));
            std::lock_guard g(m_lock);
            m_tcp.reset();
            break;
        } else {
            endEncoding();
            tcp->close();
            if (m_running.load())
                report(LinkState::retrying(*error));
            // From a fresh start the pauses run 3, 6, 9 s and so on, reaching the 30 s ceiling at
            // the tenth failure.
            ++attempts;
            pauseSeconds = std::min(3.0 * attempts, 30.0);
        }
        {
            std::lock_guard g(m_lock);
            m_tcp.reset();
        }
        tcp.reset();
        // The result can be ignored, since the loop tests m_running again first thing.
        pause(scaled(pauseSeconds));
    }
    // Queued behind the state reports, so it reaches the receivers after the last of them.
    QMetaObject::invokeMethod(
        this, [this] { Q_EMIT finished(); }, Qt::QueuedConnection);
}

bool IcecastClient::waitForBytes(TCPClient& tcp, double seconds, QByteArray& out)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        // Bytes are taken before the closed check, so that a reply sent just before the server
        // hung up is still looked for.
        if (auto bytes = tcp.takeBytes(1)) {
            out += *bytes;
            return true;
        }
        if (tcp.isClosed() || !pause(kReplyPoll))
            return false;
    }
    return false;
}

// Returns nothing when the source may start sending. An error with `refused` set ends the task in
// run(); an error without it leads to another attempt.
std::optional<QString> IcecastClient::open(TCPClient& tcp, int64_t sampleRate, bool& refused)
{
    const bool shoutcast = m_server.kind != ServerKind::icecast;
    // Shoutcast sources use the port above the server's; checked before adding, so no
    // value from the settings can overflow.
    if (m_server.port < 1 || m_server.port > (shoutcast ? 65534 : 65535))
        return TCPError::badPort;
    // With port 8000 a Shoutcast source connects to 8001; 65535 was turned away above because
    // 65536 is no port.
    const int64_t port = shoutcast ? m_server.port + 1 : m_server.port;
    if (auto e = tcp.connect(m_server.host, port, !shoutcast && m_server.useTLS, scaled(kConnectTimeout)))
        return e;

    QByteArray reply;
    if (!shoutcast) {
        tcp.send(SourceHandshake::icecastRequest(m_server, m_password, sampleRate));
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(scaled(kIcecastReplyWait));
        while (std::chrono::steady_clock::now() < deadline) {
            // The time left is worked out anew for each piece, so a reply that trickles in cannot
            // stretch the total wait.
            const double left =
                std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
            if (!waitForBytes(tcp, left, reply))
                break;
            const auto verdict = SourceHandshake::judgeIcecastReply(reply);
            if (verdict.kind == SourceHandshake::Verdict::Kind::accepted)
                return std::nullopt;
            if (verdict.kind == SourceHandshake::Verdict::Kind::refused) {
                refused = true;
                return verdict.message;
            }
        }
        // A close before a whole reply is the server's refusal of the connection; a server
        // that stays silent with the connection open is taken as accepting the source.
        if (tcp.isClosed())
            return TCPError::closed;
        return std::nullopt;
    }

    tcp.send(SourceHandshake::shoutcastPasswordLine(m_server, m_password));
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(scaled(kShoutcastReplyWait));
    bool any = false;
    while (std::chrono::steady_clock::now() < deadline && !reply.contains("\n")) {
        const double left =
            std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
        if (!waitForBytes(tcp, left, reply))
            break;
        any = true;
    }
    // Silence is retried, whereas an answer is judged below even if its line end never came.
    if (!any)
        return tcp.isClosed() ? TCPError::closed : TCPError::timeout;
    if (!SourceHandshake::shoutcastAccepted(reply)) {
        refused = true;
        return QString("wrong Shoutcast password");
    }
    tcp.send(SourceHandshake::shoutcastHeaders(m_server));
    return std::nullopt;
}

void IcecastClient::beginEncoding(const std::shared_ptr<TCPClient>& tcp,
                                  const std::shared_ptr<AACEncoder>& encoder)
{
    // The callback holds the connection weakly, so it cannot keep a dropped link alive. The
    // encoder is held by plain pointer because it owns this callback: a shared pointer would make
    // it own itself.
    std::weak_ptr<TCPClient> weakTcp = tcp;
    AACEncoder* raw = encoder.get();
    // Tap thread, with the encoder's lock held: the send path never waits, and a backlog
    // beyond the cap drops packets instead of queueing them.
    encoder->setOnPacket([weakTcp, raw](const QByteArray& packet, int64_t) {
        auto t = weakTcp.lock();
        if (!t || t->pending() > kMaxPendingBytes)
            return;
        const QByteArray frame = raw->adts(packet);
        if (!frame.isEmpty())
            t->send(frame);
    });
    // The feed does not keep the encoder alive; lock() holds it just for the length of one
    // encode().
    std::weak_ptr<AACEncoder> weakEncoder = encoder;
    const audio::Tap::Token token = m_feed.addPcmSubscriber([weakEncoder](const audio::Tap::Block& pcm) {
        if (auto e = weakEncoder.lock())
            e->encode(pcm);
    });
    {
        // If stop() came before this point, its endEncoding() found nothing to remove. run() calls
        // endEncoding() again after its watch loop, and that call ends this subscription.
        std::lock_guard g(m_lock);
        m_encoder = encoder;
        m_pcmToken = token;
    }
    // Engine control belongs to the main thread.
    QMetaObject::invokeMethod(
        this, [this] { m_feed.ensureRunning(); }, Qt::QueuedConnection);
}

void IcecastClient::endEncoding()
{
    std::optional<audio::Tap::Token> token;
    std::shared_ptr<AACEncoder> encoder;
    {
        std::lock_guard g(m_lock);
        // Taking the token out under the lock means that, of two threads arriving here, just one
        // unsubscribes. The feed is called after the lock is released.
        token = std::exchange(m_pcmToken, std::nullopt);
        encoder = std::move(m_encoder);
    }
    if (token)
        m_feed.removePcmSubscriber(*token);
}

void IcecastClient::sendMetadata(const QString& song)
{
    {
        std::lock_guard g(m_lock);
        // Remembered even while stopped or connecting, so that run() can send it once the link is
        // live.
        m_lastSong = song;
        if (!m_running.load() || song == m_lastSent)
            return;
        m_lastSent = song;
    }
    // The network manager is created and used on the object's own thread, so a call from the task
    // is queued there.
    if (QThread::currentThread() == thread())
        postTitleRequest(song);
    else
        QMetaObject::invokeMethod(
            this, [this, song] { postTitleRequest(song); }, Qt::QueuedConnection);
}

void IcecastClient::postTitleRequest(const QString& song)
{
    const auto request = TitleUpdate::request(m_server, m_password, song);
    if (!request)
        return;
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    // Fire and forget: the reply, its status and any error are not looked at.
    QNetworkReply* reply = m_network->get(*request);
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}

} // namespace quorvane
