// The keychain on a machine where no Secret Service can be reached: the session bus
// address points at a socket that does not exist.
#include "core/Keychain.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <thread>
#include <vector>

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

TEST_F(KeychainWithoutKeyring, KeepsPasswordsInMemoryAndSaysSo)
{
    // A failed read is no answer: it is not cached, the keyring is asked again next time.
    const quint64 before = Keychain::keyringCalls();
    EXPECT_EQ(Keychain::get("audio.A.password"), "");
    EXPECT_EQ(Keychain::get("audio.A.password"), "");
    EXPECT_EQ(Keychain::keyringCalls(), before + 2);
    EXPECT_FALSE(Keychain::memoryOnlyNotice()) << "nothing is held in memory yet";

    EXPECT_TRUE(Keychain::set("s3cret-pw", "audio.A.password"));
    EXPECT_EQ(Keychain::get("audio.A.password"), "s3cret-pw");

    // Every place that asks is told, not only the first.
    for (int ask = 0; ask < 2; ++ask) {
        const std::optional<QString> notice = Keychain::memoryOnlyNotice();
        ASSERT_TRUE(notice);
        EXPECT_TRUE(notice->contains("for this run only"));
        EXPECT_FALSE(notice->contains("s3cret"));
    }

    EXPECT_TRUE(Keychain::set("", "audio.A.password"));
    EXPECT_EQ(Keychain::get("audio.A.password"), "");
}

TEST_F(KeychainWithoutKeyring, IsSafeToCallFromSeveralThreads)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            const QString own = QString("audio.T%1.password").arg(t);
            for (int i = 0; i < 100; ++i) {
                Keychain::set(QString::number(i), own);
                Keychain::get("audio.shared.password");
                Keychain::set(QString::number(t), "audio.shared.password");
                if (Keychain::get(own) != QString::number(i))
                    ADD_FAILURE() << "thread " << t << " lost its own value";
                if (i % 10 == 0)
                    Keychain::remove("audio.shared.password");
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    Keychain::set("last", "audio.shared.password");
    EXPECT_EQ(Keychain::get("audio.shared.password"), "last");
}
