// A pad's audition on the test sound server: the pad shows the headphones mark and offers
// "Stop Audition" exactly while its own file is the one heard privately. The air is on the
// null sink "station"; a remap sink "headset" over "phones" is the default, so the
// audition has a private output.
#include "OnAirStation.h"

#include "ui/screens/onair/CartButton.h"
#include "carts/CartLoader.h"
#include "ui/screens/onair/CartWallView.h"
#include "Screenshots.h"
#include "ui/toolkit/Rack.h"

#include "support/SoundServerControl.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QTest>

namespace quorvane::test {
namespace {

class CartAudition : public OnAirStation {
protected:
    CartAudition() : loader(*bank) {}

    void SetUp() override
    {
        headsetModule = pactl({"load-module", "module-remap-sink", "sink_name=headset", "master=phones",
                               "sink_properties=device.description=Headset"});
        ASSERT_FALSE(headsetModule.isEmpty());
        pactl({"set-default-sink", "headset"});
        engine->routeAir("station");
    }
    void TearDown() override
    {
        cue->stop();
        if (!headsetModule.isEmpty())
            pactl({"unload-module", headsetModule});
        pactl({"set-default-sink", "station"});
    }

    std::unique_ptr<CartButton> shownPad(int slot)
    {
        auto button = std::make_unique<CartButton>(*bank, *timers, *cue, pickers, loader, slot);
        button->resize(140, 96);
        button->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(button.get()));
        return button;
    }
    /// The entry of the pad's menu that auditions or stops.
    static QAction* auditionEntry(QMenu& menu)
    {
        for (QAction* action : menu.actions())
            if (action->text().contains("Audition"))
                return action;
        return nullptr;
    }
    /// The pad's pixels in the skin's green: only the headphones mark is drawn in it on an
    /// amber pad that is not playing.
    static int greenPixels(CartButton& button)
    {
        const QImage face = button.grab().toImage();
        const QColor green = Rack::current().green;
        int count = 0;
        for (int y = 0; y < face.height(); ++y)
            for (int x = 0; x < face.width(); ++x) {
                const QColor c = face.pixelColor(x, y);
                if (std::abs(c.red() - green.red()) + std::abs(c.green() - green.green()) +
                        std::abs(c.blue() - green.blue()) <
                    60)
                    ++count;
            }
        return count;
    }

    CartLoader loader;
    QString headsetModule;
};

TEST_F(CartAudition, ThePadShowsItsAuditionAndStopsIt)
{
    ASSERT_TRUE(bank->assign(0, audioFile("Promo", {5})));
    ASSERT_TRUE(bank->assign(1, audioFile("Liner", {5})));
    auto promo = shownPad(0);
    auto liner = shownPad(1);
    EXPECT_EQ(greenPixels(*promo), 0);

    std::unique_ptr<QMenu> menu(promo->makeMenu(nullptr));
    ASSERT_TRUE(auditionEntry(*menu));
    EXPECT_EQ(auditionEntry(*menu)->text(), "Audition in Headphones (not on air)");
    auditionEntry(*menu)->trigger();
    ASSERT_TRUE(cue->isPlaying(bank->cart(0).path)) << cue->status().toStdString();
    EXPECT_EQ(cue->status(), "Auditioning on Headset — not on air.");

    EXPECT_TRUE(promo->auditioning());
    EXPECT_FALSE(liner->auditioning()) << "another pad's file is not the one heard";
    EXPECT_GT(greenPixels(*promo), 10) << "the headphones mark";
    EXPECT_EQ(greenPixels(*liner), 0);
    menu.reset(promo->makeMenu(nullptr));
    EXPECT_EQ(auditionEntry(*menu)->text(), "Stop Audition");
    menu.reset(liner->makeMenu(nullptr));
    EXPECT_EQ(auditionEntry(*menu)->text(), "Audition in Headphones (not on air)");

    // The other pad's audition takes over; then "Stop Audition" ends it.
    auditionEntry(*menu)->trigger();
    EXPECT_FALSE(promo->auditioning());
    EXPECT_TRUE(liner->auditioning());
    menu.reset(liner->makeMenu(nullptr));
    auditionEntry(*menu)->trigger();
    EXPECT_FALSE(cue->playingPath());
    EXPECT_FALSE(liner->auditioning());
    EXPECT_EQ(greenPixels(*liner), 0);
}

TEST_F(CartAudition, TheWallSaysWhyAnAuditionIsRefusedWholeAndWhatPlaysWhileItPlays)
{
    ASSERT_TRUE(bank->assign(0, audioFile("Promo", {5})));
    CartWallView wall(*bank, loader, *nowPlaying, *timers, *cue, pickers);
    wall.resize(760, 520);
    wall.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wall));
    QLabel* note = wall.findChild<QLabel*>("auditionNote");
    EXPECT_TRUE(note->isHidden());
    const auto audition = [&] {
        std::unique_ptr<QMenu> menu(wall.pads()[0]->makeMenu(nullptr));
        auditionEntry(*menu)->trigger();
        QCoreApplication::processEvents(); // the wall lays the note out
    };

    // The only candidate is the default sink, a null sink that is not the air.
    pactl({"set-default-sink", "phones"});
    audition();
    EXPECT_FALSE(cue->playingPath());
    EXPECT_FALSE(note->isHidden());
    EXPECT_EQ(note->text(),
              "No private output: \u201CPhones\u201D is a virtual output, so what plays there can "
              "reach the air. Pick a monitor output in Studio (next to the Monitor button) or use a "
              "combined output of a virtual sink and your headphones.");
    ASSERT_GT(note->heightForWidth(note->width()), 0) << "the note wraps";
    EXPECT_GE(note->height(), note->heightForWidth(note->width())) << "and is shown whole";
    EXPECT_LE(note->geometry().right(), wall.width());
    EXPECT_EQ(note->palette().color(QPalette::WindowText), Rack::current().amber);
    saveScreenshot(wall, "cart-wall-audition-refused");

    pactl({"set-default-sink", "headset"});
    audition();
    ASSERT_TRUE(cue->playingPath());
    EXPECT_EQ(note->text(), "Auditioning on Headset \u2014 not on air.");
    EXPECT_EQ(note->palette().color(QPalette::WindowText), Rack::current().green);
    cue->stop();
    EXPECT_TRUE(note->isHidden()) << "an audition that ended has nothing more to say";
}

} // namespace
} // namespace quorvane::test
