// One picture per skin of the toolkit's pieces side by side, for the eye (make screenshots).
#include "Screenshots.h"

#include "support/TempStation.h"
#include "ui/toolkit/DAWButton.h"
#include "ui/toolkit/LED.h"
#include "ui/toolkit/PulseClock.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackBackground.h"
#include "ui/toolkit/RackButtonStyle.h"
#include "ui/toolkit/RackFonts.h"
#include "ui/toolkit/RackPanel.h"
#include "ui/toolkit/RackScreen.h"
#include "ui/toolkit/RackTabBar.h"
#include "ui/toolkit/RackTheme.h"
#include "ui/toolkit/RackToggleStyle.h"
#include "ui/toolkit/VFader.h"
#include "ui/toolkit/VUMeter.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quorvane {
namespace {

// Builds the whole picture as one widget tree and returns its root, which the caller owns. The
// colours come from the current skin and the parameter just picks the texts, so the same skin must
// have been set before the call.
QWidget* gallery(StationSkin skin)
{
    const SkinPalette& p = Rack::current();
    auto* root = new RackBackground;
    RackTheme::rackTinted(root, p.amber);
    auto* column = new QVBoxLayout(root);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);

    // Widgets are created without a parent throughout; adding them to a layout or a panel ties
    // them to the root, so deleting the root frees them.
    column->addWidget(new RackTabBar({{0, RackGlyph::Kind::radioWaves, QStringLiteral("On Air")},
                                      {1, RackGlyph::Kind::calendar, QStringLiteral("Schedule")},
                                      {2, RackGlyph::Kind::mic, QStringLiteral("Studio")},
                                      {3, RackGlyph::Kind::sliders, QStringLiteral("Station Sound")},
                                      {4, RackGlyph::Kind::gear, QStringLiteral("Settings")}},
                                     0, p.amber));

    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    column->addLayout(row);

    auto* controls = new RackPanel(label(skin) + QStringLiteral(" skin"), p.amber);
    auto* body = new QWidget;
    auto* stack = new QVBoxLayout(body);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    auto* lamps = new QHBoxLayout;
    // Five lit lamps show the palette's signal colours, and the unlit red one after them shows the
    // off state for comparison.
    for (QColor c : {p.green, p.amber, p.red, p.cyan, p.violet})
        lamps->addWidget(new LED(true, c, 9));
    lamps->addWidget(new LED(false, p.red, 9));
    lamps->addStretch(1);
    stack->addLayout(lamps);
    auto* buttons = new QHBoxLayout;
    auto* cue = new QPushButton(QStringLiteral("CUE"));
    RackButtonStyle::apply(cue, p.amber);
    auto* play = new QPushButton(QStringLiteral("PLAY NEXT"));
    RackButtonStyle::apply(play, p.green, true);
    buttons->addWidget(cue);
    buttons->addWidget(play);
    buttons->addStretch(1);
    stack->addLayout(buttons);
    auto* toggle = new QCheckBox(QStringLiteral("Include carts"));
    toggle->setChecked(true);
    RackToggleStyle::apply(toggle, p.green);
    stack->addWidget(toggle);
    auto* daws = new QHBoxLayout;
    daws->addWidget(new DAWButton(QStringLiteral("MONITOR"), true, p.green));
    daws->addWidget(new DAWButton(QStringLiteral("TALK-OVER"), false, p.cyan));
    daws->addWidget(new DAWButton(QStringLiteral("M"), true, p.amber, 30));
    daws->addStretch(1);
    stack->addLayout(daws);
    auto* meter = new VUMeter(24);
    meter->setLevel(0.93f);
    meter->setFixedHeight(10);
    stack->addWidget(meter);
    auto* screen = new RackScreen(p.cyan);
    auto* text = new QLabel(blurb(skin));
    text->setWordWrap(true);
    text->setFont(RackFonts::system(11, QFont::Normal));
    text->setStyleSheet(QStringLiteral("color: %1").arg(p.textPrimary.name()));
    screen->setContent(text);
    stack->addWidget(screen);
    auto* edit = new QLineEdit(QStringLiteral("Morning Show"));
    stack->addWidget(edit);
    stack->addStretch(1);
    // A fixed width keeps the word-wrapped blurb from stretching the panel, so texts of different
    // length wrap instead of shifting the faders beside it.
    body->setFixedWidth(300);
    controls->setContent(body);
    row->addWidget(controls, 0, Qt::AlignTop);

    auto* faders = new RackPanel(QStringLiteral("Faders"), p.green);
    auto* strip = new QWidget;
    auto* line = new QHBoxLayout(strip);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    // Static because the faders keep calling these lambdas after this function has returned. A
    // static needs no capture, so just the index is copied. The array is shared by the galleries
    // of all skins, and nothing in the test moves a fader, so each picture shows the same levels.
    static float levels[3] = {-6, -60, 0};
    for (int i = 0; i < 3; ++i) {
        VFader::Config c;
        c.label = QStringList{"DECK A", "CARTS", "MASTER"}[i];
        c.range = {-60, 0};
        c.unit = QStringLiteral("dB");
        c.taper = FaderTaper::Kind::decibel;
        c.accent = p.green;
        c.height = 220;
        c.faderWidth = 48;
        c.resetValue = 0;
        auto* f = new VFader(
            c, [i] { return levels[i]; }, [i](float v) { levels[i] = v; });
        // The meters stand at 0.35, 0.65 and 0.95 for the three strips, so one picture shows a
        // low, a middle and a high level.
        f->setMeter([i] { return 0.35f + 0.3f * i; });
        line->addWidget(f, 0, Qt::AlignTop);
    }
    // Static for the same reason as the levels, and read by both crossfade faders, which therefore
    // stand at the same height.
    static float seconds = 5;
    // Taper and reset value are left at their defaults here, unlike in the decibel strips above.
    VFader::Config x;
    x.label = QStringLiteral("X-FADE");
    x.range = {0, 12};
    x.unit = QStringLiteral("s");
    x.accent = p.amber;
    x.height = 220;
    x.faderWidth = 48;
    line->addWidget(new VFader(
                        x, [] { return seconds; }, [](float v) { seconds = v; }),
                    0, Qt::AlignTop);
    // A twin with the same configuration and value, so the only difference in the picture is the
    // disabled look.
    auto* off = new VFader(
        x, [] { return seconds; }, [](float v) { seconds = v; });
    off->setEnabled(false);
    line->addWidget(off, 0, Qt::AlignTop);
    faders->setContent(strip);
    row->addWidget(faders, 0, Qt::AlignTop);
    // The stretches here and below the row take up spare room, which keeps the panels at the top
    // left at their natural size.
    row->addStretch(1);
    column->addStretch(1);
    root->resize(720, 420);
    return root;
}

TEST(GalleryTest, OnePicturePerSkin)
{
    test::TempStation station;
    // The clock is a shared instance, so the driven mode set here has to be taken back after the
    // loop.
    PulseClock::instance().setDriven(true);
    for (StationSkin skin : allStationSkins()) {
        // Must come before the gallery is built, because the widgets are given colours from the
        // palette that is current at that moment.
        Rack::setSkin(skin);
        // Each view is destroyed at the end of its pass, before the next skin is set.
        std::unique_ptr<QWidget> view(gallery(skin));
        view->show();
        // The skin's number is padded to two digits, so 3 becomes "03" and the pictures sort in
        // the order of the enum.
        test::saveScreenshot(
            *view,
            QStringLiteral("gallery-%1-%2").arg(int(skin), 2, 10, QLatin1Char('0')).arg(rawValue(skin)));
        // The one check made on the picture is that something could be rendered; how it looks is
        // left to the eye.
        EXPECT_FALSE(view->grab().isNull());
    }
    PulseClock::instance().setDriven(false);
    test::resetSkin();
}

} // namespace
} // namespace quorvane
