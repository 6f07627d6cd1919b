// Asking the desktop's RealtimeKit for a real-time render thread, against a stand-in service
// on a private bus: what the request carries, and that no answer but a grant changes anything.
#include "audio/rt/RealtimeKit.h"
#include "audio/rt/RealtimeScheduling.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace quorvane;
using namespace quorvane::audio;
using namespace std::chrono_literals;

namespace {

const QString kService = QStringLiteral("org.freedesktop.RealtimeKit1");
const QString kPath = QStringLiteral("/org/freedesktop/RealtimeKit1");

/// A dbus-daemon of the test's own, in a temporary folder.
class PrivateBus {
public:
    PrivateBus()
    {
        m_daemon.start("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--print-address=1",
                                       "--address=unix:path=" + m_dir.filePath("bus")});
        if (m_daemon.waitForReadyRead(10000))
            m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
    }
    QString address() const { return m_address; }

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
};

/// Stands in for the service: answers its two properties and records the request, granting
/// or refusing it. It changes no thread's scheduling; that is the service's own business.
class StandInRealtimeKit : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.RealtimeKit1")
    Q_PROPERTY(qlonglong RTTimeUSecMax READ rtTimeUSecMax)
    Q_PROPERTY(int MaxRealtimePriority READ maxRealtimePriority)

public:
    static constexpr qlonglong kRtTimeUSecMax = 200000;
    /// Below the priority asked for, so the request must come down to it.
    static constexpr int kMaxPriority = 5;

    struct Request {
        qint64 callerPid;
        qulonglong process;
        qulonglong thread;
        uint priority;
        rlimit rtTime;
    };

    bool refuse = false;
    std::optional<Request> request;

    qlonglong rtTimeUSecMax() const { return kRtTimeUSecMax; }
    int maxRealtimePriority() const { return kMaxPriority; }

public Q_SLOTS:
    void MakeThreadRealtimeWithPID(qulonglong process, qulonglong thread, uint priority)
    {
        rlimit rtTime{};
        getrlimit(RLIMIT_RTTIME, &rtTime);
        const qint64 caller = connection().interface()->servicePid(message().service()).value();
        request = Request{caller, process, thread, priority, rtTime};
        if (refuse)
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Operation not permitted"));
    }
};

/// The service on a connection of its own to `address`.
struct Service {
    explicit Service(const QString& address, const QString& name)
        : bus(QDBusConnection::connectToBus(address, name))
    {
        registered =
            bus.registerObject(kPath, &kit,
                               QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties) &&
            bus.registerService(kService);
    }
    ~Service() { QDBusConnection::disconnectFromBus(bus.name()); }
    StandInRealtimeKit kit;
    QDBusConnection bus;
    bool registered = false;
};

/// A thread that renders nothing, as a render thread would: it asks for real-time
/// scheduling the given ways and turns until told to stop.
class Renderer {
public:
    explicit Renderer(RealtimeScheduling::Ways ways = {.direct = false, .realtimeKit = false})
        : m_thread([this, ways] {
              m_outcome.store(int(RealtimeScheduling::promoteCallingThread(ways)));
              m_tid.store(gettid());
              while (!m_quit.load()) {
                  m_turns.fetch_add(1);
                  std::this_thread::sleep_for(1ms);
              }
          })
    {
        while (m_tid.load() == 0)
            std::this_thread::yield();
    }
    ~Renderer()
    {
        m_quit.store(true);
        m_thread.join();
    }
    pid_t tid() const { return m_tid.load(); }
    RealtimeScheduling::Outcome outcome() const { return RealtimeScheduling::Outcome(m_outcome.load()); }
    int policy() const { return sched_getscheduler(tid()) & ~SCHED_RESET_ON_FORK; }
    bool turnsOn() const
    {
        const int64_t before = m_turns.load();
        return QTest::qWaitFor([&] { return m_turns.load() > before + 3; }, 5000);
    }

private:
    std::atomic<int> m_outcome{-1};
    std::atomic<pid_t> m_tid{0};
    std::atomic<int64_t> m_turns{0};
    std::atomic<bool> m_quit{false};
    std::thread m_thread;
};

} // namespace

TEST(RealtimeKitTest, ARenderThreadRefusedDirectlyIsAskedForOnTheSystemBusWithItsIds)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
    // The system bus of this process is the private one: set before anything connects to it.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", bus.address().toUtf8());
    Service service(bus.address(), "stand-in");
    ASSERT_TRUE(service.registered);

    // The direct way is left out: this machine may grant it.
    Renderer renderer({.direct = false});
    EXPECT_EQ(renderer.outcome(), RealtimeScheduling::Outcome::Asked);
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.kit.request.has_value(); }, 10000));
    const auto& request = *service.kit.request;
    EXPECT_EQ(request.callerPid, getpid());
    EXPECT_EQ(request.process, qulonglong(getpid()));
    EXPECT_EQ(request.thread, qulonglong(renderer.tid()));
    EXPECT_EQ(request.priority, uint(StandInRealtimeKit::kMaxPriority));
    // Set before the request, as the service requires.
    EXPECT_LE(request.rtTime.rlim_max, rlim_t(StandInRealtimeKit::kRtTimeUSecMax));
    EXPECT_LE(request.rtTime.rlim_cur, request.rtTime.rlim_max);
    EXPECT_TRUE(renderer.turnsOn());
}

TEST(RealtimeKitTest, OnlyAGrantCountsAndTheThreadRendersOnWhateverTheAnswer)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
    enum class Peer { Grants, Refuses, NoService, NoBus };
    const struct {
        const char* name;
        Peer peer;
        bool granted;
    } cases[] = {
        {"the service grants", Peer::Grants, true},
        {"the service refuses", Peer::Refuses, false},
        {"nobody serves the name", Peer::NoService, false},
        {"no bus to call", Peer::NoBus, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString suffix = QString::number(++n);
        std::optional<Service> service;
        if (c.peer == Peer::Grants || c.peer == Peer::Refuses) {
            service.emplace(bus.address(), "stand-in " + suffix);
            ASSERT_TRUE(service->registered);
            service->kit.refuse = c.peer == Peer::Refuses;
        }
        const QString address = c.peer == Peer::NoBus ? "unix:path=/nonexistent/bus" : bus.address();
        QDBusConnection client = QDBusConnection::connectToBus(address, "client " + suffix);

        Renderer renderer;
        const int policyBefore = renderer.policy();
        int answers = 0;
        bool granted = false;
        QString why;
        RealtimeKit::makeThreadRealtime(client, renderer.tid(), RealtimeScheduling::kPriority,
                                        [&](bool g, const QString& w) {
                                            ++answers;
                                            granted = g;
                                            why = w;
                                        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return answers > 0; }, 10000));
        QTest::qWait(50); // a second answer to the one request would come here
        EXPECT_EQ(answers, 1);
        EXPECT_EQ(granted, c.granted) << why.toStdString();
        EXPECT_EQ(why.isEmpty(), c.granted) << "a refusal says why";
        if (service) {
            EXPECT_TRUE(service->kit.request.has_value());
        }
        EXPECT_EQ(renderer.policy(), policyBefore);
        EXPECT_TRUE(renderer.turnsOn());
        QDBusConnection::disconnectFromBus(client.name());
    }
}

#include "RealtimeKitTest.moc"
