// The server editor where no keyring can be reached at all: the password is kept for this
// run only, and both the editor and the status line say so.
#include "ScreenStation.h"

#include "playout/PlayoutEngine.h"
#include "streaming/StreamingHub.h"
#include "ui/screens/streaming/ServerEditor.h"
#include "ui/screens/streaming/StreamingView.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

namespace quorvane {
namespace {

TEST(ServerEditorNoKeyring, APasswordKeptForThisRunOnlySaysSoInTheEditorAndOnTheStatusLine)
{
    // No Secret Service on this bus: the session bus address names a socket that is not there.
    QTemporaryDir nowhere;
    qputenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + nowhere.path() + "/no-bus").toUtf8());
    test::ScreenStation station;
    PlayoutEngine& engine = station.state().engine();
    StreamingHub& hub = station.stores().streaming;
    const QUuid id = hub.addServer();
    StreamingView view(station.stores());
    view.resize(1180, 760);
    view.show();
    ServerEditor* e = view.findChild<ServerEditor*>();
    ASSERT_EQ(e->serverID(), id);

    e->findChild<QLineEdit*>("passwordField")->setFocus();
    QTest::keyClicks(e->findChild<QLineEdit*>("passwordField"), "s3cret-pw");
    Q_EMIT e->findChild<QLineEdit*>("passwordField")->editingFinished();
    EXPECT_TRUE(e->findChild<QLabel*>("passwordNotice")->isVisible());
    EXPECT_TRUE(e->findChild<QLabel*>("passwordNotice")->text().contains("kept in memory for this run only"))
        << e->findChild<QLabel*>("passwordNotice")->text().toStdString();
    EXPECT_FALSE(e->findChild<QLabel*>("passwordNotice")->text().contains("s3cret"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine.status().contains("for this run only"); }))
        << engine.status().toStdString();

    // A second password is kept the same way, and the editor says it again.
    e->findChild<QLabel*>("passwordNotice")->hide();
    QTest::keyClicks(e->findChild<QLineEdit*>("passwordField"), "-2");
    Q_EMIT e->findChild<QLineEdit*>("passwordField")->editingFinished();
    EXPECT_TRUE(e->findChild<QLabel*>("passwordNotice")->isVisible());
    EXPECT_TRUE(e->findChild<QLabel*>("passwordNotice")->text().contains("for this run only"));
}

} // namespace
} // namespace quorvane
