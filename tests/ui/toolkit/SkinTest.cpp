/*
 * Pins down the station's skins: the table of names, switches and colours, how a stored name
 * selects the palette in force, and how that palette reaches fonts, the Qt palette, the style
 * sheet and drawn controls. The table tests call free functions on a skin and need no store. The
 * others go through Rack, which holds the current palette; a value written straight to the
 * defaults is followed by Rack::reset() before the palette is read, while Rack::setSkin() stores,
 * switches and signals in one call.
 */
#include "Screenshots.h"

#include "core/UserDefaults.h"
#include "support/TempStation.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackFonts.h"
#include "ui/toolkit/RackTheme.h"
#include "ui/toolkit/StationSkin.h"

#include <QApplication>
#include <QComboBox>
#include <QSignalSpy>
#include <QSpinBox>

#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

namespace quorvane {
namespace {

// Resetting on both sides keeps a skin chosen in one test out of the next, whichever order they
// run in.
class SkinTest : public ::testing::Test {
protected:
    void SetUp() override { test::resetSkin(); }
    void TearDown() override { test::resetSkin(); }
    test::TempStation station;
};

TEST(StationSkinTable, RowsInOrderWithTheirTextsAndSwitches)
{
    struct Row {
        const char* raw;
        const char* label;
        bool brushed, screws, glow, mono;
        qreal radius;
        QColor amber;
    };
    // Rows are matched to allStationSkins() by position, so a new skin needs its row at the same
    // place. A missing row would be filled with null texts and zeros, and the comparisons would
    // fail.
    const Row rows[kStationSkinCount] = {
        {"rack", "Rack", true, true, true, true, 10, QColor::fromRgbF(1, 0.7f, 0.2f)},
        {"graphite", "Graphite", false, false, false, false, 4, QColor(0xE3, 0xB0, 0x4B)},
        {"console", "Console", false, false, true, false, 6, QColor(0xF2, 0xC9, 0x4C)},
        {"midnight", "Midnight", false, false, true, false, 8, QColor(0xFF, 0xB8, 0x6B)},
        {"ember", "Ember", true, true, true, false, 8, QColor(0xF5, 0xA0, 0x4A)},
        {"neon", "Neon", false, false, true, false, 6, QColor(0xFF, 0xE1, 0x4D)},
        {"slate", "Slate", false, false, false, false, 5, QColor(0xF5, 0xC5, 0x42)},
        {"session", "Session", false, false, false, false, 3, QColor(0xE9, 0xB9, 0x49)},
        {"sand", "Sand", false, false, false, false, 2, QColor(0xFF, 0x9F, 0x2E)},
        {"pattern", "Pattern", false, false, true, false, 6, QColor(0xFF, 0x8A, 0x24)},
        {"carbon", "Carbon", false, false, true, false, 6, QColor(0xFF, 0x6F, 0x1F)},
        {"arctic", "Arctic", false, false, true, false, 4, QColor(0xF0, 0xC0, 0x60)},
        {"indigo", "Indigo", false, false, true, false, 6, QColor(0xF7, 0xB9, 0x55)},
        {"hardware", "Hardware", true, true, true, true, 4, QColor(0xFF, 0xC1, 0x4D)},
        {"workshop", "Workshop", false, false, false, false, 3, QColor(0xE8, 0xC1, 0x5A)},
        {"moss", "Moss", false, false, true, false, 7, QColor(0xE8, 0xC6, 0x6A)},
        {"crimson", "Crimson", false, false, true, false, 5, QColor(0xF4, 0xB5, 0x4E)},
    };
    // The loop indexes both lists by the same count, so a different length has to stop the test
    // here.
    ASSERT_EQ(allStationSkins().size(), size_t(kStationSkinCount));
    for (int i = 0; i < kStationSkinCount; ++i) {
        const StationSkin skin = allStationSkins()[i];
        const Row& row = rows[i];
        SCOPED_TRACE(row.raw);
        EXPECT_EQ(rawValue(skin), QLatin1String(row.raw));
        EXPECT_EQ(label(skin), QLatin1String(row.label));
        // The lookup returns an optional; an empty one is unequal to any skin, so an unknown name
        // fails too.
        EXPECT_EQ(stationSkinFromRawValue(QLatin1String(row.raw)), skin);
        EXPECT_FALSE(blurb(skin).isEmpty());
        const SkinPalette p = palette(skin);
        EXPECT_EQ(p.brushed, row.brushed);
        EXPECT_EQ(p.screws, row.screws);
        EXPECT_EQ(p.glow, row.glow);
        EXPECT_EQ(p.monoLabels, row.mono);
        EXPECT_EQ(p.radius, row.radius);
        // Compared as 8-bit values because the rack's amber is given in fractions: QColor keeps 16
        // bits a channel, and its own == could tell apart colours that are the same on screen.
        EXPECT_EQ(p.amber.rgba(), row.amber.rgba());
    }
}

TEST(StationSkinTable, SampledColoursAndTexts)
{
    const SkinPalette neon = palette(StationSkin::neon);
    EXPECT_EQ(neon.cyan, QColor(0x00, 0xE5, 0xFF));
    EXPECT_EQ(neon.capLine, QColor(0xFF, 0x2E, 0x7E));
    const SkinPalette rack = palette(StationSkin::rack);
    EXPECT_EQ(rack.hairline, QColor::fromRgbF(1, 1, 1, 0.06f));
    EXPECT_EQ(rack.textPrimary, QColor::fromRgbF(0.92f, 0.92f, 0.92f));
    EXPECT_EQ(rack.capLine, QColor::fromRgbF(0, 0, 0, 0.55f));
    const SkinPalette crimson = palette(StationSkin::crimson);
    EXPECT_EQ(crimson.steel0, QColor(0x14, 0x12, 0x13));
    EXPECT_EQ(crimson.red, QColor(0xE5, 0x20, 0x3A));
    EXPECT_EQ(palette(StationSkin::hardware).screw, QColor(0x5A, 0x5E, 0x64));
    EXPECT_EQ(blurb(StationSkin::slate),
              QString::fromUtf8(
                  "Cool studio grey with golden-yellow highlights \u2014 a classic music-production look."));
    EXPECT_EQ(
        blurb(StationSkin::pattern),
        QString::fromUtf8("Dark slate blue with orange and lime \u2014 a beat-maker's step-sequencer feel."));
    // The lookup is case-sensitive: "graphite" is a skin and "Graphite" isn't. The empty string
    // gives no skin either, rather than the first one.
    EXPECT_EQ(stationSkinFromRawValue(QStringLiteral("Graphite")), std::nullopt);
    EXPECT_EQ(stationSkinFromRawValue(QString()), std::nullopt);
}

TEST_F(SkinTest, NothingStoredGivesRackAndWritesNothing)
{
    const SkinPalette& p = Rack::current();
    EXPECT_EQ(p.radius, 10);
    EXPECT_TRUE(p.brushed && p.screws && p.glow && p.monoLabels);
    // The rack skin is a fallback at reading time; looking at the palette must not turn it into a
    // stored choice.
    EXPECT_FALSE(UserDefaults::standard().hasUserValue(Rack::kSkinKey));
}

TEST_F(SkinTest, StoredValuesChooseTheSkin)
{
    struct Case {
        const char* stored;
        qreal radius;
        QColor cyan;
    };
    // "Graphite" and "nonsense" match no raw name and so fall back to the rack's radius of 10 and
    // its cyan, while "graphite" and "moss" give their own 4 and 7.
    const Case cases[] = {
        {"graphite", 4, QColor(0x58, 0xB6, 0xC8)},
        {"Graphite", 10, palette(StationSkin::rack).cyan},
        {"nonsense", 10, palette(StationSkin::rack).cyan},
        {"moss", 7, QColor(0x6F, 0xD3, 0xC2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        UserDefaults::standard().setValue(Rack::kSkinKey, QString::fromLatin1(c.stored));
        // Drops the palette held from the previous case, so that current() reads the name just
        // written.
        Rack::reset();
        EXPECT_EQ(Rack::current().radius, c.radius);
        EXPECT_EQ(Rack::current().cyan, c.cyan);
        // An unknown name is left as it was until the next choice.
        EXPECT_EQ(UserDefaults::standard().stringValue(Rack::kSkinKey), QString::fromLatin1(c.stored));
    }
}

TEST_F(SkinTest, SetSkinBeforeAnyReadStoresAndAnnounces)
{
    // The spy has to be connected before the change, since it records what is emitted from then
    // on.
    QSignalSpy changed(&Rack::notifier(), &Rack::skinChanged);
    // Nothing has called Rack::current() since the reset, so the skin is set while no palette has
    // been loaded by a read.
    Rack::setSkin(StationSkin::neon);
    EXPECT_EQ(Rack::current().cyan, QColor(0x00, 0xE5, 0xFF));
    EXPECT_EQ(UserDefaults::standard().stringValue(Rack::kSkinKey), QStringLiteral("neon"));
    // Exactly one signal is expected, and the first entry is read below, so an empty list must
    // stop the test.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<StationSkin>(), StationSkin::neon);

    // The next launch reads it back.
    Rack::reset();
    EXPECT_EQ(Rack::current().cyan, QColor(0x00, 0xE5, 0xFF));
}

TEST_F(SkinTest, LabelFontFollowsMonoLabels)
{
    // With nothing stored the rack skin applies, whose labels are monospaced and keep the size
    // asked for. Graphite's are proportional and come out half a point larger: 11 becomes 11.5.
    EXPECT_EQ(RackFonts::labelSize(11), 11);
    EXPECT_EQ(RackFonts::label(11, QFont::Bold).family(), QStringLiteral("DejaVu Sans Mono"));
    Rack::setSkin(StationSkin::graphite);
    EXPECT_EQ(RackFonts::labelSize(11), 11.5);
    EXPECT_EQ(RackFonts::label(11, QFont::Bold).family(), QStringLiteral("DejaVu Sans"));
}

TEST_F(SkinTest, PlatformControlsTakeThePalette)
{
    // The palette is passed in by hand, so neither the stored skin nor the current one has a part
    // in this test.
    const SkinPalette p = palette(StationSkin::console);
    const QPalette qp = RackTheme::palette(p);
    EXPECT_EQ(qp.color(QPalette::Base), p.steel0);
    EXPECT_EQ(qp.color(QPalette::Window), p.steel1);
    EXPECT_EQ(qp.color(QPalette::Text), p.textPrimary);
    EXPECT_EQ(qp.color(QPalette::Disabled, QPalette::Text), p.textDim);
    const QString sheet = RackTheme::styleSheet(p, p.cyan);
    // These are the red, green and blue of the console skin's cyan, passed as the tint, in the
    // form the sheet uses: whole channels and alpha to three decimals.
    EXPECT_TRUE(sheet.contains(QStringLiteral("rgba(59, 164, 245, 1.000)")))
        << "the tint colours focus frames";
    EXPECT_FALSE(sheet.contains(QLatin1Char('@'))) << "every placeholder is filled";
}

/// How many pixels of `area` in the picture are within a few steps of `color`.
int pixelsNear(const QImage& picture, const QRect& area, const QColor& color)
{
    int n = 0;
    // QRect's bottom() and right() are the last row and column inside the area, hence <= in both
    // loops.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            // The channel that differs most decides: with a red of 100 asked for, 123 still counts
            // and 124 doesn't. The slack lets in the softened edges of a drawn arrow. The
            // comparison adds 1 or 0 to the count.
            n += std::max({std::abs(c.red() - color.red()), std::abs(c.green() - color.green()),
                           std::abs(c.blue() - color.blue())}) < 24;
        }
    return n;
}

TEST_F(SkinTest, PickersAndSteppersDrawTheirArrowsInTheSkinsColours)
{
    for (StationSkin skin : {StationSkin::rack, StationSkin::arctic, StationSkin::ember}) {
        Rack::setSkin(skin);
        SCOPED_TRACE(int(skin));
        // Applied after the skin is set and before the controls are made, so they are styled with
        // this round's colours from the start.
        RackTheme::apply(*qApp);
        const QColor ink = Rack::current().textDim;
        QComboBox picker;
        picker.addItem(QStringLiteral("Music"));
        picker.resize(200, 30);
        QSpinBox stepper;
        stepper.resize(120, 30);
        // The casts give the list a single element type, which the loop needs to deduce it.
        for (QWidget* w : {static_cast<QWidget*>(&picker), static_cast<QWidget*>(&stepper)})
            w->show();
        const QImage pickerShot = picker.grab().toImage();
        // Looks at columns 178 to 197 of 200, near the right edge, where the arrow is. More than 4
        // matching pixels are asked for, so a stray one doesn't pass as an arrow.
        EXPECT_GT(pixelsNear(pickerShot, QRect(200 - 22, 0, 20, 30), ink), 4) << "the drop-down arrow";
        const QImage stepperShot = stepper.grab().toImage();
        // At zero the down arrow is off (faint); the up arrow is lit.
        EXPECT_GT(pixelsNear(stepperShot, QRect(120 - 19, 1, 18, 14), ink), 4) << "the up arrow";
        // A spin box runs from 0 to 99 unless told otherwise, so at 5 it can step down and the
        // lower arrow is lit. Rows 15 to 28 are its half; the up arrow was sought in rows 1 to 14.
        stepper.setValue(5);
        EXPECT_GT(pixelsNear(stepper.grab().toImage(), QRect(120 - 19, 15, 18, 14), ink), 4)
            << "the down arrow";
        // The style sheet belongs to the application, not to these widgets, and would otherwise
        // stay on for later tests.
        qApp->setStyleSheet(QString());
    }
}

} // namespace
} // namespace quorvane
