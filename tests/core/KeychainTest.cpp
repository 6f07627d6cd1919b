// The keychain against a real Secret Service (gnome-keyring on a private session bus).
#include "core/Keychain.h"
#include "KeyringTools.h"

#include <gtest/gtest.h>

using namespace quorvane;

using namespace quorvane::test;

TEST(Keychain, MissingAccountReadsEmptyAndIsAskedOnlyOnce)
{
    const QString account = freshAccount();
    const quint64 before = Keychain::keyringCalls();
    EXPECT_EQ(Keychain::get(account), "");
    EXPECT_EQ(Keychain::keyringCalls(), before + 1);
    EXPECT_EQ(Keychain::get(account), "");
    EXPECT_EQ(Keychain::keyringCalls(), before + 1);
    EXPECT_FALSE(Keychain::memoryOnlyNotice());
}

TEST(Keychain, SetReplacesInPlaceAndEmptyTextDeletes)
{
    const QString account = freshAccount();
    ASSERT_TRUE(Keychain::set("first secret", account));
    EXPECT_EQ(itemsOf(account), QList<QByteArray>{"first secret"});
    ASSERT_TRUE(Keychain::set("zweites Geheimnis ü", account));
    EXPECT_EQ(itemsOf(account), QList<QByteArray>{"zweites Geheimnis ü"});

    // The cache answers reads and skips writes of the value it already holds.
    const quint64 calls = Keychain::keyringCalls();
    EXPECT_EQ(Keychain::get(account), "zweites Geheimnis ü");
    EXPECT_TRUE(Keychain::set("zweites Geheimnis ü", account));
    EXPECT_EQ(Keychain::keyringCalls(), calls);

    ASSERT_TRUE(Keychain::set("", account));
    EXPECT_TRUE(itemsOf(account).isEmpty());
    EXPECT_EQ(Keychain::get(account), "");
    EXPECT_EQ(Keychain::keyringCalls(), calls + 1);
}

TEST(Keychain, FindsAndReplacesItemsStoredBySecretTool)
{
    // Two items made by hand under the generic schema, one with an extra attribute: both
    // belong to the account, and setting it leaves one item with the new value.
    const QString account = freshAccount();
    secretTool({"store", "--label=by hand", "service", "Quorvane", "account", account}, "hackme");
    secretTool({"store", "--label=old copy", "service", "Quorvane", "account", account, "origin", "old"},
               "hackme");
    ASSERT_EQ(itemsOf(account), (QList<QByteArray>{"hackme", "hackme"}));
    EXPECT_EQ(Keychain::get(account), "hackme");
    ASSERT_TRUE(Keychain::set("better", account));
    EXPECT_EQ(itemsOf(account), QList<QByteArray>{"better"});
}

TEST(Keychain, RemoveDeletesTheItemAndForgetsTheCache)
{
    const QString account = freshAccount();
    ASSERT_TRUE(Keychain::set("gone soon", account));
    Keychain::remove(account);
    EXPECT_TRUE(itemsOf(account).isEmpty());
    const quint64 calls = Keychain::keyringCalls();
    EXPECT_EQ(Keychain::get(account), "");
    EXPECT_EQ(Keychain::keyringCalls(), calls + 1);
}
