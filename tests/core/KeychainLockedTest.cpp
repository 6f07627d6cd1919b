// The keychain against a keyring whose collection is locked, with no prompter to unlock it
// (a headless session): its answers are no answers, and it takes no new password.
#include "core/Keychain.h"
#include "KeyringTools.h"

#include <gtest/gtest.h>

using namespace quorvane;
using namespace quorvane::test;

TEST(KeychainLocked, ALockedKeyringIsNotCachedAndRefusesWrites)
{
    const QString account = freshAccount();
    secretTool({"store", "--label=stored earlier", "service", "Quorvane", "account", account}, "earlier");
    ASSERT_EQ(itemsOf(account).size(), 1) << "the keyring starts unlocked";
    ASSERT_TRUE(lockLoginCollection());
    struct Unlock {
        ~Unlock() { EXPECT_TRUE(unlockLoginCollection()); }
    } unlock;

    const quint64 calls = Keychain::keyringCalls();
    EXPECT_EQ(Keychain::get(account), "");
    EXPECT_EQ(Keychain::get(account), "");
    EXPECT_EQ(Keychain::keyringCalls(), calls + 2);

    EXPECT_FALSE(Keychain::set("replacement", account));
    EXPECT_EQ(Keychain::get(account), "");
    // A keyring that is there but locked is not the missing-keyring case.
    EXPECT_FALSE(Keychain::memoryOnlyNotice());
}
