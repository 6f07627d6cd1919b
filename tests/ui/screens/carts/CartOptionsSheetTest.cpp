// The cart options sheet on a whole station: it edits a copy of the pad's options and the
// bank stores them only on Save, in the "cartOptions" file.
#include "ScreenStation.h"
#include "Screenshots.h"

#include "carts/CartBank.h"
#include "core/JSONStore.h"
#include "support/TestSignals.h"
#include "ui/screens/carts/CartMusicChoice.h"
#include "ui/screens/carts/CartOptionsSheet.h"
#include "ui/toolkit/DAWButton.h"
#include "ui/toolkit/RackTheme.h"

#include <QApplication>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace quorvane {
namespace {

using Over = CartOptions::Over;

TEST(CartOptionsTexts, FadeKeysLevelsAndTitles)
{
    QStringList fades;
    // The expected list fixes the order of the values as well as their texts; the tests below rely
    // on it when they pick a key by its index.
    for (const double v : CartOptionsSheet::fadeValues())
        fades.append(CartOptionsSheet::fadeTitle(v));
    EXPECT_EQ(fades, QStringList({"CUT", "FADE 0.5s", "FADE 1s", "FADE 2s", "FADE 3s"}));
    // 0.305 separates rounding from cutting off: 30.5 percent has to read 31%, not 30%. The others
    // are levels whose float value is not exact and still has to give a whole percentage.
    for (const auto& [level, text] :
         {std::pair{0.305f, "31%"}, {0.05f, "5%"}, {0.8f, "80%"}, {0.3f, "30%"}}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(CartOptionsSheet::levelText(level), text);
    }
    // Slots count from zero and pads from one, so slot 4 is pad 5. The name is put in capitals,
    // and a pad without one reads EMPTY.
    EXPECT_EQ(CartOptionsSheet::title(4, QStringLiteral("Jingle 4")), "PAD 5 \u00B7 JINGLE 4");
    EXPECT_EQ(CartOptionsSheet::title(4, QString()), "PAD 5 \u00B7 EMPTY");
}

// Each test gets its own station, and the sheets are local to the test, so they are destroyed
// before the bank they refer to.
class CartOptionsSheetTest : public ::testing::Test {
protected:
    CartBank& bank() { return station.stores().carts; }

    std::unique_ptr<CartOptionsSheet> sheet(int slot)
    {
        // The callback counts and does nothing else: the sheet object outlives Save and Cancel,
        // and a test can go on reading it. It is shown because isVisible() is false for the
        // children of a hidden window.
        auto made = std::make_unique<CartOptionsSheet>(bank(), slot, [this] { ++closes; });
        made->show();
        return made;
    }
    // Puts the five fade keys and the four music choices in one list: indexes 0 to 4 are the fades
    // from CUT to 3 s, and 5 to 8 the choices. Comparing the whole list also catches a second lit
    // key in a row.
    static std::vector<bool> lit(const CartOptionsSheet& s)
    {
        std::vector<bool> on;
        for (const DAWButton* key : s.fadeKeys())
            on.push_back(key->isOn());
        for (const CartMusicChoice* choice : s.musicChoices())
            on.push_back(choice->isLit());
        return on;
    }
    /// The pad's entry in the "cartOptions" file, if any.
    std::optional<QJsonObject> storedEntry(int slot)
    {
        // A missing file, a missing pad and an entry that is not an object all come out as no
        // entry. The slot number, as text, is the key.
        const QJsonObject all =
            JSONStore::load(QStringLiteral("cartOptions")).value_or(QJsonValue()).toObject();
        const QJsonValue entry = all.value(QString::number(slot));
        return entry.isObject() ? std::optional(entry.toObject()) : std::nullopt;
    }

    test::ScreenStation station;
    int closes = 0;
};

TEST_F(CartOptionsSheetTest, OpensOnTheStoredOptionsOrTheDefault)
{
    {
        const auto s = sheet(4);
        EXPECT_EQ(s->findChild<QLabel*>("titleLabel")->text(), "PAD 5 \u00B7 EMPTY");
        // An untouched pad has CUT lit at index 0 and the first music choice at index 5, which is
        // play-over.
        EXPECT_EQ(lit(*s), std::vector<bool>({true, false, false, false, false, true, false, false, false}));
        EXPECT_FALSE(s->findChild<QWidget*>("levelRow")->isVisible());
        EXPECT_FALSE(s->findChild<QLabel*>("explanationLabel")->isVisible());
    }
    // A fade-in no key offers, from an edited file: no key lit, and saved as it was.
    CartOptions odd;
    // 1.5 lies between the keys for 1 s and 2 s. Lighting the nearest would misreport the pad, and
    // saving that key's value would change a setting nobody touched.
    odd.fadeIn = 1.5;
    odd.over = Over::pause;
    bank().setOptions(odd, 4);
    const auto s = sheet(4);
    EXPECT_EQ(lit(*s), std::vector<bool>({false, false, false, false, false, false, false, false, true}));
    EXPECT_EQ(s->findChild<QLabel*>("explanationLabel")->text(),
              "The song holds where it is and carries on from the same spot when the cart ends.");
    QTest::mouseClick(s->findChild<QPushButton*>("saveButton"), Qt::LeftButton);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(bank().padOptions().at(4), odd);
    EXPECT_DOUBLE_EQ(storedEntry(4)->value("fadeIn").toDouble(), 1.5);
}

TEST_F(CartOptionsSheetTest, SaveStoresTheCopyAndTheDefaultRemovesTheEntry)
{
    // The pad needs a real file assigned and a name before the title can show anything but EMPTY.
    const std::string path = station.folder().path(QStringLiteral("Jingle.wav")).toStdString();
    ASSERT_TRUE(test::writeWav(QString::fromStdString(path), {test::signals::sine(440, 1, 44100)}, 44100));
    ASSERT_TRUE(bank().assign(4, QString::fromStdString(path)));
    bank().setName(4, QStringLiteral("Jingle 4"));
    CartOptions start;
    start.fadeIn = 2;
    start.over = Over::sidechain;
    bank().setOptions(start, 4);

    auto s = sheet(4);
    EXPECT_EQ(s->findChild<QLabel*>("titleLabel")->text(), "PAD 5 \u00B7 JINGLE 4");
    EXPECT_TRUE(s->findChild<QLabel*>("explanationLabel")->isVisible());
    // Back to the default: the entry goes.
    QTest::mouseClick(s->fadeKeys().front(), Qt::LeftButton);
    QTest::mouseClick(s->musicChoices().front(), Qt::LeftButton);
    // Both clicks have changed the sheet's copy to the default, yet the bank still holds the
    // stored options until Save.
    EXPECT_EQ(bank().padOptions().at(4), start);
    QTest::mouseClick(s->findChild<QPushButton*>("saveButton"), Qt::LeftButton);
    // Options equal to the default are not stored: the pad leaves the bank's map as well as the
    // file.
    EXPECT_EQ(bank().padOptions().count(4), 0u);
    EXPECT_FALSE(storedEntry(4));

    // Duck at the default level is an entry of its own.
    s = sheet(4);
    // Index 1 is duck, the choice that brings up the level row. It replaces the explanation, which
    // the other non-default choices show.
    QTest::mouseClick(s->musicChoices().at(1), Qt::LeftButton);
    EXPECT_TRUE(s->findChild<QWidget*>("levelRow")->isVisible());
    EXPECT_EQ(s->findChild<QLabel*>("levelLabel")->text(), "30%");
    EXPECT_FALSE(s->findChild<QLabel*>("explanationLabel")->isVisible());
    s->save();
    ASSERT_TRUE(storedEntry(4));
    EXPECT_EQ(storedEntry(4)->value("over").toString(), "duck");

    // A level changed under duck stays with play-over.
    s = sheet(4);
    QSlider* level = s->findChild<QSlider*>("levelSlider");
    // The slider holds its value inside its range, so one step beyond either end lands on the
    // limit: 5% below and 80% above.
    level->setValue(level->minimum() - 1);
    EXPECT_EQ(s->findChild<QLabel*>("levelLabel")->text(), "5%");
    level->setValue(level->maximum() + 1);
    EXPECT_EQ(s->findChild<QLabel*>("levelLabel")->text(), "80%");
    QTest::mouseClick(s->fadeKeys().at(1), Qt::LeftButton);
    // Going back to play-over hides the level row, but the 80% set under duck has to be saved with
    // it, ready for the next time duck is chosen.
    QTest::mouseClick(s->musicChoices().front(), Qt::LeftButton);
    EXPECT_FALSE(s->findChild<QWidget*>("levelRow")->isVisible());
    s->save();
    const CartOptions saved = bank().padOptions().at(4);
    EXPECT_EQ(saved.over, Over::playOver);
    EXPECT_DOUBLE_EQ(saved.fadeIn, 0.5);
    EXPECT_NEAR(saved.duckLevel, 0.8, 1e-6);
}

TEST_F(CartOptionsSheetTest, CancelStoresNothing)
{
    CartOptions start;
    start.over = Over::duck;
    start.duckLevel = 0.5f;
    bank().setOptions(start, 9);
    // Keeps the whole stored document, so that the comparison after Cancel would also notice a
    // change to another pad's entry.
    const auto before = JSONStore::load(QStringLiteral("cartOptions"));
    const auto s = sheet(9);
    // Changes the fade, the music choice and the level away from the stored values, so that a leak
    // of any of the three would show.
    QTest::mouseClick(s->fadeKeys().back(), Qt::LeftButton);
    QTest::mouseClick(s->musicChoices().at(3), Qt::LeftButton);
    s->findChild<QSlider*>("levelSlider")->setValue(s->findChild<QSlider*>("levelSlider")->minimum());
    // Escape would reject an ordinary dialog. Here it must not reach the close callback; the count
    // rises with the Cancel key alone.
    QTest::keyClick(s.get(), Qt::Key_Escape);
    EXPECT_EQ(closes, 0);
    QTest::mouseClick(s->findChild<QPushButton*>("cancelButton"), Qt::LeftButton);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(bank().padOptions().at(9), start);
    EXPECT_EQ(JSONStore::load(QStringLiteral("cartOptions")), before);
    // Shown again, the sheet starts from the stored options.
    s->hide();
    // Showing the sheet loads the stored options again, dropping the edits that Cancel left in its
    // copy.
    s->show();
    EXPECT_EQ(s->options(), start);
    EXPECT_TRUE(s->musicChoices().at(1)->isLit());
}

TEST_F(CartOptionsSheetTest, Screenshot)
{
    // The theme goes on before the sheet is built. Duck is the choice set below because it is the
    // one that shows the level row, here at 25%.
    RackTheme::apply(*qApp);
    const QString path = station.folder().path(QStringLiteral("News Bed.wav"));
    ASSERT_TRUE(test::writeWav(path, {test::signals::sine(440, 1, 44100)}, 44100));
    ASSERT_TRUE(bank().assign(6, path));
    CartOptions o;
    o.fadeIn = 1;
    o.over = Over::duck;
    o.duckLevel = 0.25f;
    bank().setOptions(o, 6);
    const auto s = sheet(6);
    test::saveScreenshot(*s, QStringLiteral("cart-options"));
}

} // namespace
} // namespace quorvane
