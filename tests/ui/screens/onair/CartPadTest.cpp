// One pad: its face's marks, its menu by state, and loading through the dead-air clean,
// with a failed load and cleans that come back after a newer choice.
#include "OnAirStation.h"

#include "carts/AudioTrim.h"
#include "core/AppPaths.h"
#include "core/StationDefaults.h"
#include "core/UserDefaults.h"
#include "ui/screens/onair/CartButton.h"
#include "carts/CartLoader.h"
#include "ui/toolkit/Rack.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

namespace quorvane::test {
namespace {

// Each test builds pads over the fixture's shared bank, timers, cue and loader, and drives them by
// triggering menu entries found by their text. What a pad did is then read from the bank in memory
// and, for what must last, from a second bank over the same database. Cleans come back later
// through the event loop, so a test puts a spy on cleanFinished before it starts a load and waits
// for the spy's running total.
class CartPad : public OnAirStation {
protected:
    // The bank is dereferenced here, so OnAirStation has to have made it in its own constructor;
    // SetUp() would be too late.
    CartPad() : loader(*bank) {}

    std::unique_ptr<CartButton> pad(int slot)
    {
        return std::make_unique<CartButton>(*bank, *timers, *cue, pickers, loader, slot);
    }
    // Separators come out as "—", so comparing the list checks where they stand as well as the
    // entries' order.
    static QStringList entries(QMenu* menu)
    {
        QStringList out;
        for (QAction* action : menu->actions())
            out << (action->isSeparator() ? QStringLiteral("—") : action->text());
        return out;
    }
    // The whole text has to match: "Remove Dead Air" is also the beginning of "Remove Dead Air
    // When Loading". A missing entry fails the test and gives null.
    static QAction* entry(QMenu* menu, const QString& text)
    {
        for (QAction* action : menu->actions())
            if (action->text() == text)
                return action;
        ADD_FAILURE() << "no menu entry " << text.toStdString();
        return nullptr;
    }
    // The menu is made anew for each choice, so its entries suit the pad's state at that moment.
    // It has to outlive trigger(), because it goes away when this returns.
    void choose(CartButton& button, const QString& text)
    {
        std::unique_ptr<QMenu> menu(button.makeMenu(nullptr));
        if (QAction* action = entry(menu.get(), text))
            action->trigger();
    }
    /// Waits for `count` cleans to come back.
    void waitForCleans(QSignalSpy& spy, int count)
    {
        // The count is the spy's total since it was made, not the number of new arrivals. A
        // timeout is recorded as a failure but leaves this helper alone; the calling test carries
        // on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return spy.count() >= count; }, 20000));
    }
    /// The pad as the database holds it, read by a bank made afresh.
    Cart stored(int slot)
    {
        CartBank fresh(*engine, *db);
        return fresh.cart(slot);
    }

    // Declared in the derived class, the loader is destroyed before the bank it was given.
    CartLoader loader;
};

TEST_F(CartPad, MenuByState)
{
    auto button = pad(0);
    std::unique_ptr<QMenu> menu(button->makeMenu(nullptr));
    EXPECT_EQ(entries(menu.get()), QStringList({"Load Audio…", "Remove Dead Air When Loading",
                                                "Record Voice onto This Pad…", "Auto-Fire Timer…"}));
    EXPECT_TRUE(entry(menu.get(), "Remove Dead Air When Loading")->isChecked());

    ASSERT_TRUE(bank->assign(0, audioFile("Jingle", {0.5})));
    menu.reset(button->makeMenu(nullptr));
    EXPECT_EQ(
        entries(menu.get()),
        QStringList({"Load Audio…", "Remove Dead Air", "Remove Dead Air When Loading",
                     "Audition in Headphones (not on air)", "Entry & Ducking…", "Record Voice onto This Pad…",
                     "Auto-Fire Timer…", "Rename…", "Change Colour", "—", "Clear Pad"}));

    QSignalSpy options(button.get(), &CartButton::optionsRequested);
    QSignalSpy timersAsked(button.get(), &CartButton::timersRequested);
    choose(*button, "Entry & Ducking…");
    choose(*button, "Auto-Fire Timer…");
    EXPECT_EQ(options.value(0).value(0).toInt(), 0);
    EXPECT_EQ(timersAsked.value(0).value(0).toInt(), 0);

    // The colours in turn, back to the first after the sixth.
    const SkinPalette& skin = Rack::current();
    // The pad starts on amber. Three steps give green, cyan and violet, the next two give colours
    // 4 and 5, and the sixth wraps round to amber.
    const QColor expected[] = {skin.green,           skin.cyan, skin.violet, CartButton::color(4),
                               CartButton::color(5), skin.amber};
    EXPECT_EQ(CartButton::color(bank->cart(0).color), skin.amber);
    for (const QColor& colour : expected) {
        choose(*button, "Change Colour");
        EXPECT_EQ(CartButton::color(bank->cart(0).color), colour);
    }
    // Colours 4 and 5 were compared with what color() itself returns, so a cycle stuck on one
    // colour there would pass if the two were equal.
    EXPECT_NE(CartButton::color(4), CartButton::color(5));

    choose(*button, "Clear Pad");
    EXPECT_TRUE(bank->cart(0).path.isEmpty());
    EXPECT_EQ(stored(0), (Cart{0, "", "", 0, false}));
}

TEST_F(CartPad, FaceMarks)
{
    // The badge joins up to two words with a middle dot. FADE appears at 0.02 but not at 0.01, and
    // playOver adds no word, so 0.01 with playOver leaves no badge at all.
    const struct {
        std::optional<CartOptions> options;
        std::optional<QString> badge;
    } badges[] = {
        {std::nullopt, std::nullopt},
        {CartOptions{0.5, CartOptions::Over::duck}, "FADE\u00B7DUCK"},
        {CartOptions{0.01, CartOptions::Over::playOver}, std::nullopt},
        {CartOptions{0.02, CartOptions::Over::playOver}, "FADE"},
        {CartOptions{0, CartOptions::Over::sidechain}, "SIDE"},
        {CartOptions{2, CartOptions::Over::pause}, "FADE\u00B7PAUSE"},
    };
    for (const auto& b : badges)
        EXPECT_EQ(CartButton::optionsBadge(b.options), b.badge);

    // No badge on an empty pad, even with options stored for its slot.
    auto button = pad(7);
    bank->setOptions(CartOptions{0.5, CartOptions::Over::duck}, 7);
    EXPECT_FALSE(button->badge());
    ASSERT_TRUE(bank->assign(7, audioFile("Bed", {0.5})));
    EXPECT_EQ(button->badge(), QString("FADE\u00B7DUCK"));
    bank->setOptions(CartOptions{}, 7);
    EXPECT_FALSE(button->badge());

    // The clock shows for the pad's own enabled timer, whatever the master switch.
    timers->setEnabled(false);
    // Neither timer counts for slot 7: its own is disabled, and the enabled one belongs to slot 8.
    timers->setTimers({CartTimer{QUuid::createUuid(), 7, false}, CartTimer{QUuid::createUuid(), 8, true}});
    EXPECT_FALSE(button->hasTimer());
    timers->setTimers({CartTimer{QUuid::createUuid(), 7, true}});
    EXPECT_TRUE(button->hasTimer());

    // Slot 143 is pad 144 on Ctrl+=.
    auto last = pad(143);
    // 143 is 11 * 12 + 11, the twelfth pad of its page, and the twelfth key is "=".
    EXPECT_EQ(last->toolTip(), "Pad 144 (Ctrl+=)");
    EXPECT_EQ(pad(0)->toolTip(), "Pad 1 (Ctrl+1)");
}

TEST_F(CartPad, ThePlayingFaceEasesToNinetySevenPercentAndBack)
{
    // Five seconds of audio outlast the wait of at most 2 s for the easing, so the cart is still
    // playing when its slot comes back and the second trigger stops it.
    ASSERT_TRUE(bank->assign(2, audioFile("Sting", {5})));
    auto button = pad(2);
    button->resize(120, 90);
    button->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(button.get()));
    EXPECT_EQ(button->faceScale(), 1);
    const auto settlesAt = [&](qreal scale) {
        return QTest::qWaitFor([&] { return qFuzzyCompare(button->faceScale(), scale); }, 2000);
    };

    bank->trigger(2);
    ASSERT_TRUE(bank->cart(2).isPlaying);
    // repaint() paints at once instead of waiting for the event loop, so the next check sees the
    // face early in its easing.
    button->repaint();
    EXPECT_GT(button->faceScale(), 0.97) << "it eases rather than jumps";
    EXPECT_TRUE(settlesAt(0.97));

    // Moved to another page's slot and back, the pad shows each cart as it is at once.
    button->setSlot(3);
    // Read with no wait in between: a change of slot must not ease from the previous cart's scale.
    EXPECT_EQ(button->faceScale(), 1);
    button->setSlot(2);
    EXPECT_TRUE(qFuzzyCompare(button->faceScale(), 0.97));

    bank->trigger(2);
    ASSERT_FALSE(bank->cart(2).isPlaying);
    button->repaint();
    EXPECT_LT(button->faceScale(), 1);
    EXPECT_TRUE(settlesAt(1));
}

TEST_F(CartPad, LoadsCleanedUnlessSwitchedOff)
{
    // Half a second of lead-in, then speech-like tone with a 2 s gap, then a tail.
    const QString take = audioFile("Promo Take", {-0.5, 1.0, -2.0, 1.0, -0.5});
    const double length = AudioTrim::duration(take);
    // Negative lengths are silence and positive ones tone: 0.5 + 1 + 2 + 1 + 0.5 = 5 s, of which 3
    // s are silent.
    ASSERT_NEAR(length, 5.0, 0.01);
    auto button = pad(2);
    QSignalSpy cleans(&loader, &CartLoader::cleanFinished);

    pickers.answer({take});
    choose(*button, "Load Audio…");
    waitForCleans(cleans, 1);
    const Cart loaded = bank->cart(2);
    EXPECT_EQ(loaded.name, "Promo Take");
    EXPECT_TRUE(loaded.path.startsWith(AppPaths::recordingsFolder())) << loaded.path.toStdString();
    // Less than 3.5 s may remain, so at least half of the 3 s of silence has to be gone.
    EXPECT_LT(AudioTrim::duration(loaded.path), length - 1.5);
    EXPECT_EQ(stored(2), loaded);

    // "Remove Dead Air" keeps a name given by hand.
    bank->setName(2, "Friday Promo");
    const QString longer = audioFile("Longer", {-1.0, 1.0, -2.0, 1.0});
    ASSERT_TRUE(bank->assign(2, longer));
    // Named after the assign, so this is the name the pad carries when the clean starts.
    bank->setName(2, "Friday Promo");
    choose(*button, "Remove Dead Air");
    // The same spy already counted the first load's clean, hence 2.
    waitForCleans(cleans, 2);
    EXPECT_EQ(bank->cart(2).name, "Friday Promo");
    EXPECT_NE(bank->cart(2).path, longer);

    // Switched off, the chosen file goes on the pad as it is.
    choose(*button, "Remove Dead Air When Loading");
    EXPECT_EQ(UserDefaults::standard().userValue(settings::cartCleanLoaded.key()), QJsonValue(false));
    pickers.answer({take});
    choose(*button, "Load Audio…");
    // No wait here: with cleaning off, the file is on the pad by the time the menu entry's trigger
    // returns.
    EXPECT_EQ(bank->cart(2).path, take);
    EXPECT_EQ(bank->cart(2).name, "Promo Take");
    // A stored value that is not a Boolean reads as on.
    UserDefaults::standard().setValue(settings::cartCleanLoaded.key(), QJsonValue("no"));
    std::unique_ptr<QMenu> menu(button->makeMenu(nullptr));
    EXPECT_TRUE(entry(menu.get(), "Remove Dead Air When Loading")->isChecked());
    // A cancelled chooser changes nothing.
    pickers.cancel();
    choose(*button, "Load Audio…");
    EXPECT_EQ(bank->cart(2).path, take);
}

TEST_F(CartPad, AFailedLoadKeepsTheNameAndTheRow)
{
    const QString good = audioFile("Good", {0.5});
    ASSERT_TRUE(bank->assign(4, good));
    bank->setName(4, "Mine");
    QFile junk(station.path("junk.wav"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not audio at all");
    junk.close();

    auto button = pad(4);
    QSignalSpy cleans(&loader, &CartLoader::cleanFinished);
    button->loadClean(junk.fileName(), false);
    // A clean that fails also reports cleanFinished, so the wait ends and the error can be read
    // from the engine's status.
    waitForCleans(cleans, 1);
    EXPECT_EQ(engine->status(), "Cart: can't read that audio file");
    EXPECT_EQ(bank->cart(4).name, "Mine");
    EXPECT_EQ(bank->cart(4).path, good);
    EXPECT_EQ(stored(4), (Cart{4, "Mine", good, 0, false}));
}

TEST_F(CartPad, ACleanThatComesBackLateLosesToTheNewerChoice)
{
    const QString slow = audioFile("Slow", {0.5});
    const QString fast = audioFile("Fast", {0.5});
    const QString other = audioFile("Other", {0.5});
    // The clean of the slow file waits until the test lets it go.
    QSemaphore gate;
    // The cleaner has to run off the test's thread, which is the one that releases the gate;
    // otherwise acquire() would block for good. It returns the path unchanged, so the expected
    // carts can name the original files.
    loader.setCleaner([&gate, slow](const QString& path, const QString&) {
        if (path == slow)
            gate.acquire();
        return path;
    });
    auto button = pad(6);
    QSignalSpy cleans(&loader, &CartLoader::cleanFinished);

    const struct {
        const char* newer;
        std::function<void()> choose;
        Cart expected;
    } cases[] = {
        {"a second clean", [&] { button->loadClean(fast, false); }, Cart{6, "Fast", fast, 0, false}},
        {"a plain load", [&] { loader.load(6, other); }, Cart{6, "Other", other, 0, false}},
        {"a rename",
         [&] {
             loader.load(6, other);
             loader.rename(6, "Renamed");
         },
         Cart{6, "Renamed", other, 0, false}},
        {"a clear", [&] { loader.clear(6); }, Cart{6, "", "", 0, false}},
    };
    // Running total for the spy: the first case adds two cleans and the other three add one each,
    // so it goes 2, 3, 4, 5.
    int finished = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.newer);
        loader.clear(6);
        button->loadClean(slow, false);
        c.choose();
        // The fast clean has to arrive while the slow one is still held, or the slow one would not
        // be the late one.
        if (QString(c.newer) == "a second clean")
            waitForCleans(cleans, ++finished);
        // One permit lets through the one slow clean of this case and leaves the gate shut for the
        // next.
        gate.release();
        // An overtaken clean still reports that it finished. Waiting for it means the checks run
        // after its result had its chance to overwrite the pad.
        waitForCleans(cleans, ++finished);
        EXPECT_EQ(bank->cart(6), c.expected);
        EXPECT_EQ(stored(6), c.expected);
    }
}

} // namespace
} // namespace quorvane::test
