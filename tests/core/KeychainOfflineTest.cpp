// The keychain on a machine where no Secret Service can be reached: the session bus
// address points at a socket that does not exist.
#include "Keychain.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace quorvane;

namespace {

class KeychainWithoutKeyring : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        qputenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + m_dir.path() + "/no-bus").toUtf8());
    }
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(KeychainWithoutKeyring, KeepsPasswordsInMemoryAndSaysSoOnce)
{
    // A failed read is no answer: it is not cached, the keyring is asked again next time.
    const quint64 before = Keychain::keyringCalls();
    EXPECT_EQ(Keychain::get("audio.A.password"), "");
    EXPECT_EQ(Keychain::get("audio.A.password"), "");
    EXPECT_EQ(Keychain::keyringCalls(), before + 2);

    EXPECT_TRUE(Keychain::set("s3cret-pw", "audio.A.password"));
    EXPECT_EQ(Keychain::get("audio.A.password"), "s3cret-pw");

    const std::optional<QString> notice = Keychain::takeNotice();
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->contains("for this run only"));
    EXPECT_FALSE(notice->contains("s3cret"));
    EXPECT_FALSE(Keychain::takeNotice());

    EXPECT_TRUE(Keychain::set("", "audio.A.password"));
    EXPECT_EQ(Keychain::get("audio.A.password"), "");
}
