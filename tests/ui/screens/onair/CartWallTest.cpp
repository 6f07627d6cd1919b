// The cart wall: which page it shows and who can change it, its lamps and count, and the
// page and pad keys.
#include "OnAirStation.h"
#include "Screenshots.h"

#include "carts/CartLoader.h"
#include "core/StationDefaults.h"
#include "core/UserDefaults.h"
#include "ui/screens/onair/CartButton.h"
#include "ui/screens/onair/CartPageKey.h"
#include "ui/screens/onair/CartWallView.h"
#include "ui/toolkit/DAWButton.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace quorvane::test {
namespace {

class CartWall : public OnAirStation {
protected:
    int litKey(const CartWallView& wall) const
    {
        int lit = -1;
        for (const CartPageKey* key : wall.pageKeys())
            if (key->isSelected()) {
                EXPECT_EQ(lit, -1) << "one key lit";
                lit = key->page();
            }
        return lit;
    }
    QString jingle() { return audioFile("Jingle", {0.5}); }

    CartLoader loader{*bank};
};

TEST_F(CartWall, ShowsTheStoredPageClampedAndFollowsItsChanges)
{
    const struct {
        std::optional<int> stored;
        int shown;
    } cases[] = {{std::nullopt, 0}, {-4, 0}, {30, 11}, {4, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.value_or(-99));
        if (c.stored)
            settings::cartPage.write(*c.stored);
        else
            UserDefaults::standard().remove(settings::cartPage.key());
        CartWallView wall(*bank, loader, *nowPlaying, *timers, *cue, pickers);
        EXPECT_EQ(wall.page(), c.shown);
        EXPECT_EQ(litKey(wall), c.shown);
        EXPECT_EQ(wall.pads().front()->slot(), 12 * c.shown);
        EXPECT_EQ(wall.pads().back()->slot(), 12 * c.shown + 11);
        if (c.stored) {
            EXPECT_EQ(settings::cartPage.read(), *c.stored) << "read clamped, never rewritten";
        }
    }

    // The control surface stores page 3: the wall shows it with no action of its own.
    CartWallView wall(*bank, loader, *nowPlaying, *timers, *cue, pickers);
    settings::cartPage.write(2);
    EXPECT_EQ(wall.page(), 2);
    EXPECT_EQ(litKey(wall), 2);
    EXPECT_EQ(wall.pads()[5]->slot(), 29);
    // And a page chosen here is the one the control surface reads.
    QTest::mouseClick(wall.pageKeys()[7], Qt::LeftButton);
    EXPECT_EQ(settings::cartPage.read(), 7);
    EXPECT_EQ(wall.page(), 7);
}

TEST_F(CartWall, LampsAndCountFollowTheStores)
{
    settings::cartPage.write(0);
    CartWallView wall(*bank, loader, *nowPlaying, *timers, *cue, pickers);
    wall.resize(439, 300);
    EXPECT_EQ(wall.findChild<QLabel*>("loadedLabel")->text(), "0/144");

    // A pad playing on page 5 while page 1 is shown lights key 5 only.
    const QString file = jingle();
    ASSERT_TRUE(bank->assign(4 * 12 + 3, file));
    ASSERT_TRUE(bank->assign(0, file));
    EXPECT_EQ(wall.findChild<QLabel*>("loadedLabel")->text(), "2/144");
    bank->trigger(4 * 12 + 3);
    for (const CartPageKey* key : wall.pageKeys())
        EXPECT_EQ(key->isPlaying(), key->page() == 4) << key->page();
    QTest::mouseClick(wall.findChild<QPushButton*>("stopAllButton"), Qt::LeftButton);
    EXPECT_FALSE(bank->cart(4 * 12 + 3).isPlaying);
    EXPECT_FALSE(wall.pageKeys()[4]->isPlaying());
    // A pad whose file went missing still counts as loaded.
    QFile::remove(file);
    EXPECT_EQ(wall.findChild<QLabel*>("loadedLabel")->text(), "2/144");

    // TIMERS is lit with the master switch on and at least one timer of any pad.
    const struct {
        bool enabled;
        std::vector<CartTimer> list;
        bool lit;
    } lamps[] = {
        {true, {}, false},
        {true, {CartTimer{QUuid::createUuid(), 9, false}}, true},
        {false, {CartTimer{QUuid::createUuid(), 9, true}}, false},
    };
    for (const auto& l : lamps) {
        timers->setEnabled(l.enabled);
        timers->setTimers(l.list);
        EXPECT_EQ(wall.findChild<DAWButton*>("timersButton")->isOn(), l.lit);
    }

    // NOW PLAYING shows and flips whether carts count as now playing.
    EXPECT_TRUE(wall.findChild<DAWButton*>("nowPlayingButton")->isOn());
    QTest::mouseClick(wall.findChild<DAWButton*>("nowPlayingButton"), Qt::LeftButton);
    EXPECT_FALSE(nowPlaying->includeCarts());
    EXPECT_FALSE(wall.findChild<DAWButton*>("nowPlayingButton")->isOn());
    EXPECT_TRUE(wall.findChild<DAWButton*>("nowPlayingButton")
                    ->toolTip()
                    .startsWith("Carts play without changing Now Playing."));
}

TEST_F(CartWall, PageAndPadKeys)
{
    settings::cartPage.write(0);
    const QString file = jingle();
    ASSERT_TRUE(bank->assign(11 * 12 + 9, file));
    ASSERT_TRUE(bank->assign(11 * 12 + 11, file));
    bank->setName(11 * 12 + 11, "Station ID");
    bank->cycleColor(11 * 12 + 11);
    // A fuller page for the picture: a long name, entry options and a timer.
    ASSERT_TRUE(bank->assign(11 * 12 + 0, file));
    bank->setName(11 * 12 + 0, "Weekend Weather Bed With A Long Name");
    bank->setOptions(CartOptions{1.0, CartOptions::Over::duck}, 11 * 12 + 0);
    ASSERT_TRUE(bank->assign(11 * 12 + 5, file));
    for (int i = 0; i < 3; ++i)
        bank->cycleColor(11 * 12 + 5);
    timers->setTimers({CartTimer{QUuid::createUuid(), 11 * 12 + 5, true}});
    CartWallView wall(*bank, loader, *nowPlaying, *timers, *cue, pickers);
    wall.resize(508, 300);
    wall.show();
    wall.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&wall));

    QTest::keyClick(&wall, Qt::Key_Equal, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(settings::cartPage.read(), 11);
    EXPECT_EQ(wall.page(), 11);
    QTest::keyClick(&wall, Qt::Key_0, Qt::ControlModifier);
    EXPECT_TRUE(bank->cart(11 * 12 + 9).isPlaying) << "the tenth pad of page 12";
    EXPECT_EQ(wall.pageKeys()[10]->toolTip(), "Cart page 11 (Ctrl+Alt+-)");
    QApplication::processEvents();
    test::saveScreenshot(wall, QStringLiteral("onair-cart-wall"));
    QTest::keyClick(&wall, Qt::Key_0, Qt::ControlModifier);
    EXPECT_FALSE(bank->cart(11 * 12 + 9).isPlaying) << "a second press stops it";
}

} // namespace
} // namespace quorvane::test
