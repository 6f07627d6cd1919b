// Real copies of the program, offscreen, sharing one user's runtime folder: the single
// copy, the quits on signals, and the options that need no display.
#include <gtest/gtest.h>

#include <csignal>

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

const char* const kRaised = "A second launch asked for the window";

/// One user's folders; every launch shares the runtime folder and, unless told otherwise,
/// the home.
class Launches : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QDir().mkpath(runtime());
        QFile::setPermissions(runtime(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString runtime() const { return m_dir.path() + "/run"; }
    QString socketPath() const { return runtime() + "/org.quorvane.Quorvane.socket"; }

    /// Starts the program with its home in `home` (under the temporary folder); `display`
    /// false takes every display away.
    std::unique_ptr<QProcess> launch(const QString& home = "home", const QStringList& args = {},
                                     bool display = true)
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString root = m_dir.path() + "/" + home;
        env.insert("HOME", root);
        env.insert("XDG_DATA_HOME", root + "/.local/share");
        env.insert("XDG_CONFIG_HOME", root + "/.config");
        env.insert("XDG_RUNTIME_DIR", runtime());
        if (display) {
            env.insert("QT_QPA_PLATFORM", "offscreen");
        } else {
            for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
                env.remove(name);
        }
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(QUORVANE_BINARY, args);
        EXPECT_TRUE(p->waitForStarted());
        return p;
    }

    /// True once a copy accepts connections on the socket.
    bool listening() const
    {
        return QTest::qWaitFor(
            [&] {
                QLocalSocket s;
                s.connectToServer(socketPath());
                return s.waitForConnected(200);
            },
            20000);
    }

    /// Launches a second copy and expects it to hand over and exit 0 without building anything.
    void expectHandOver()
    {
        auto second = launch("second-home");
        ASSERT_TRUE(second->waitForFinished(20000));
        EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second->exitCode(), 0);
        EXPECT_TRUE(
            second->readAll().contains("Quorvane is already running; its window was brought to the front."));
        EXPECT_FALSE(QFile::exists(m_dir.path() + "/second-home/.local/share/Quorvane/radio.sqlite"));
    }

    static bool saw(QProcess& p, QByteArray& output, const char* text)
    {
        return QTest::qWaitFor(
            [&] {
                output += p.readAll();
                return output.contains(text);
            },
            20000);
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(Launches, SecondLaunchRaisesTheFirstCopyAndExitsZero)
{
    auto first = launch();
    ASSERT_TRUE(listening());

    // The socket takes nothing but its one message: other text and floods are dropped.
    for (const QByteArray& junk : {QByteArray("lower\n"), QByteArray(1 << 20, 'r')}) {
        QLocalSocket s;
        s.connectToServer(socketPath());
        ASSERT_TRUE(s.waitForConnected(2000));
        s.write(junk);
        EXPECT_TRUE(s.state() == QLocalSocket::UnconnectedState || s.waitForDisconnected(5000));
    }

    expectHandOver();
    QByteArray output;
    EXPECT_TRUE(saw(*first, output, kRaised));
    EXPECT_EQ(output.count(kRaised), 1);
    EXPECT_EQ(first->state(), QProcess::Running);
    first->kill();
    first->waitForFinished();
}

TEST_F(Launches, ALockLeftByAKilledCopyDoesNotBlockTheNextLaunch)
{
    auto crashed = launch();
    ASSERT_TRUE(listening());
    crashed->kill();
    ASSERT_TRUE(crashed->waitForFinished());
    ASSERT_TRUE(QFile::exists(runtime() + "/org.quorvane.Quorvane.lock"));
    ASSERT_TRUE(QFile::exists(socketPath()));

    auto next = launch();
    ASSERT_TRUE(listening());
    expectHandOver();
    QByteArray output;
    EXPECT_TRUE(saw(*next, output, kRaised));
    EXPECT_EQ(next->state(), QProcess::Running);
    next->kill();
    next->waitForFinished();
}

TEST_F(Launches, TermInterruptAndHangUpCloseTheStationCleanly)
{
    // Each ends the program through its event loop: the exit is a normal one, the database
    // was checkpointed and closed (no write-ahead log left to recover), and the lock and
    // the socket are gone, so the next launch starts without a takeover.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        const QString home = QString("home-%1").arg(signal);
        auto copy = launch(home);
        ASSERT_TRUE(listening());
        const QString data = m_dir.path() + "/" + home + "/.local/share/Quorvane/";
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(data + "radio.sqlite"); }, 20000));
        ::kill(pid_t(copy->processId()), signal);
        ASSERT_TRUE(copy->waitForFinished(20000));
        EXPECT_EQ(copy->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(copy->exitCode(), 0);
        EXPECT_FALSE(QFile::exists(data + "radio.sqlite-wal"));
        EXPECT_FALSE(QFile::exists(runtime() + "/org.quorvane.Quorvane.lock"));
        EXPECT_FALSE(QFile::exists(socketPath()));
    }
}

TEST_F(Launches, OptionsAndAMissingDisplayAnswerInOneLineWithoutAWindow)
{
    struct Case {
        QStringList args;
        const char* says;
        int exitCode;
    };
    const Case cases[] = {
        {{"--version"}, "Quorvane " QUORVANE_VERSION "\n", 0},
        {{"--help"}, "Usage: quorvane", 0},
        {{},
         "Quorvane needs a display for its window; on a machine without one, start it with xvfb-run.\n",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        auto p = launch("home", c.args, false);
        ASSERT_TRUE(p->waitForFinished(20000));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), c.exitCode);
        const QByteArray said = p->readAll();
        EXPECT_TRUE(said.startsWith(c.says)) << said.constData();
        EXPECT_FALSE(QFile::exists(m_dir.path() + "/home/.local/share/Quorvane")) << "nothing was built";
        if (c.args == QStringList{"--help"}) {
            // The folders this run would use, as XDG_DATA_HOME and XDG_CONFIG_HOME set them.
            EXPECT_TRUE(said.contains((m_dir.path() + "/home/.local/share/Quorvane,").toUtf8()))
                << said.constData();
            EXPECT_TRUE(said.contains((m_dir.path() + "/home/.config/Quorvane.").toUtf8()))
                << said.constData();
        }
    }
}
