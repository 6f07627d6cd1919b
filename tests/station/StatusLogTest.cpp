// The stores' status texts on standard error, as the running station writes them.
#include "core/JSONStore.h"
#include "core/Keychain.h"
#include "station/AppState.h"
#include "streaming/StreamingHub.h"
#include "streaming/StreamingModels.h"
#include "support/TempStation.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>

using namespace quorvane;

TEST(StatusLog, EachStoreTextIsOneTimedLinePerChangeAndNeverAPassword)
{
    test::TempStation station;
    quint16 port;
    {
        // Listening and then letting the server go out of scope leaves a port number on which
        // nothing answers, so the connect below is refused at once.
        QTcpServer gone;
        ASSERT_TRUE(gone.listen(QHostAddress::LocalHost));
        port = gone.serverPort();
    }
    StreamingConfig config;
    AudioServer server;
    server.name = "Night";
    server.host = "127.0.0.1";
    server.port = port;
    config.servers.push_back(server);
    ASSERT_TRUE(JSONStore::save(StreamingJSON::encode(config), "streaming"));
    const QString password = "pw-never-shown";
    ASSERT_TRUE(Keychain::set(password, passwordAccount(server.id)));

    // Capture starts before the state is built and is read after the block has destroyed it, so
    // lines written while it starts up or shuts down are checked for the password too.
    testing::internal::CaptureStderr();
    {
        AppState state;
        state.streaming().connect(server.id);
        // The first pause before a retry is three seconds: one refusal is seen here.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return state.streaming().states().at(server.id).kind == LinkState::Kind::retrying; },
            10000));
        state.streaming().disconnect(server.id);
        // Saying the same again is no change.
        state.streaming().disconnect(server.id);
        // The exact list below also fails on a surplus line, so a late one gets time to arrive.
        QTest::qWait(100);
    }
    const QString told = QString::fromStdString(testing::internal::GetCapturedStderr());

    EXPECT_FALSE(told.contains(password)) << told.toStdString();
    // The multiline option lets ^ and $ match at every line of the captured text. The group keeps
    // what follows the server's name, so the times need not be known.
    const QRegularExpression line("^\\d\\d:\\d\\d:\\d\\d stream Night: (.*)$",
                                  QRegularExpression::MultilineOption);
    QStringList said;
    for (auto it = line.globalMatch(told); it.hasNext();)
        said << it.next().captured(1);
    EXPECT_EQ(said, QStringList({QString::fromUtf8("Connecting\u2026"),
                                 QString::fromUtf8("Retrying \u2014 Connection refused"), "Disconnected"}))
        << told.toStdString();
}
