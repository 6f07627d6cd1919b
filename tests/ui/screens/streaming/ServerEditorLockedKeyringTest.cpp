// The server editor against a keyring whose collection is locked, with no prompter to
// unlock it (a headless session): a password it refuses must not look saved.
#include "KeyringTools.h"
#include "ScreenStation.h"

#include "core/Keychain.h"
#include "streaming/StreamingHub.h"
#include "ui/screens/streaming/ServerEditor.h"
#include "ui/screens/streaming/StreamingView.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace quorvane {
namespace {

TEST(ServerEditorLockedKeyring, ARefusedPasswordSaysItIsNotSaved)
{
    test::ScreenStation station;
    StreamingHub& hub = station.stores().streaming;
    const QUuid id = hub.addServer();
    StreamingView view(station.stores());
    view.resize(1180, 760);
    view.show();
    ServerEditor* e = view.findChild<ServerEditor*>();
    ASSERT_EQ(e->serverID(), id);

    ASSERT_TRUE(test::lockLoginCollection());
    struct Unlock {
        ~Unlock() { EXPECT_TRUE(test::unlockLoginCollection()); }
    } unlock;

    e->findChild<QLineEdit*>("passwordField")->setFocus();
    QTest::keyClicks(e->findChild<QLineEdit*>("passwordField"), "secret");
    Q_EMIT e->findChild<QLineEdit*>("passwordField")->editingFinished();
    EXPECT_TRUE(e->findChild<QLabel*>("passwordNotice")->isVisible());
    EXPECT_EQ(e->findChild<QLabel*>("passwordNotice")->text(),
              "The keyring refused the password; it is not saved.");
    EXPECT_EQ(e->findChild<QLineEdit*>("passwordField")->text(), "secret")
        << "what was typed stays for another try";

    // CONNECT stores the field first; the refusal is said again, and the stream still starts.
    e->findChild<QLabel*>("passwordNotice")->hide();
    e->findChild<QPushButton*>("connect")->click();
    EXPECT_TRUE(e->findChild<QLabel*>("passwordNotice")->isVisible());
    EXPECT_EQ(e->findChild<QLabel*>("passwordNotice")->text(),
              "The keyring refused the password; it is not saved.");
    EXPECT_TRUE(hub.hasClient(id));
    hub.disconnect(id);
    EXPECT_TRUE(test::itemsOf(passwordAccount(id)).isEmpty()) << "nothing reached the keyring";
}

} // namespace
} // namespace quorvane
