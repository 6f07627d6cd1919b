/*
 * Builds a row of faders from one table and ties each to a mixer value through a pair of closures.
 * A fader move is rounded to the setting's step before it reaches the mixer, and the mixer's
 * change signal comes back to repaint the fader with the same index. The accent colours are read
 * once, during construction, so a palette change needs a new widget.
 */
#include "ui/toolkit/PlayoutFaders.h"

#include "ui/toolkit/Rack.h"
#include "ui/toolkit/VFader.h"

#include <QHBoxLayout>

#include <cmath>

namespace quorvane {

namespace {

struct Row {
    const char* caption;
    FaderRange range;
    const char* unit;
    int decimals;
    bool percent;
    // A pointer to a palette member, so the table names a colour without fixing its value; the
    // constructor applies it to the palette then in force.
    QColor SkinPalette::*accent;
    const char* help;
};

// The row's position is the setting: the constructor casts the index to Setting, so the rows must
// stay in the order of the PlayoutValue enumerators.
const Row kRows[PlayoutFaders::kSettingCount] = {
    {"X-FADE",
     {0, 12},
     "s",
     1,
     false,
     &SkinPalette::amber,
     "Crossfade: the next track fades in while the current one fades out. 0 = hard cut."},
    {"HARD FADE",
     {0, 6},
     "s",
     1,
     false,
     &SkinPalette::violet,
     "A hard trigger (e.g. the top-of-hour ID) starts on time and fades out whatever was playing over this "
     "long."},
    {"DUCK",
     {0.05f, 0.6f},
     "",
     1,
     true,
     &SkinPalette::violet,
     "Music level under a voice item that enters with \u201CDuck previous under voice\u201D."},
    {"SILENCE",
     {-70, -30},
     "dB",
     0,
     false,
     &SkinPalette::cyan,
     "Silence below this level at the start and end of tracks is skipped (applied on import)."},
    {"DEAD AIR",
     {2, 30},
     "s",
     0,
     false,
     &SkinPalette::red,
     "If the output stays silent this long, AUTO skips to the next track and MANUAL shows DEAD AIR."},
};

} // namespace

QString PlayoutFaders::key(Setting setting)
{
    return MixerState::playoutKey(setting);
}

double PlayoutFaders::defaultValue(Setting setting)
{
    return MixerState::playoutDefault(setting);
}

// Scales by the number of steps per unit, rounds, and scales back. A crossfade of 2.3 becomes 4.6,
// then 5, then 2.5 s; a duck level of 0.33 becomes 6.6, then 7, then 0.35. Silence and dead air
// round to whole numbers, so -45.5 gives -46.
double PlayoutFaders::quantise(Setting setting, float value)
{
    switch (setting) {
    case Setting::crossfade:
    case Setting::hardFade:
        return std::round(double(value) * 2) / 2;
    case Setting::duckLevel:
        return std::round(double(value) * 20) / 20;
    case Setting::silenceDB:
    case Setting::deadAir:
        return double(std::round(value));
    }
    return value;
}

PlayoutFaders::PlayoutFaders(MixerState& mixer, qreal faderHeight, qreal faderWidth, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    for (int i = 0; i < kSettingCount; ++i) {
        const Row& r = kRows[i];
        const Setting setting = Setting(i);
        VFader::Config c;
        c.label = QString::fromLatin1(r.caption);
        c.range = r.range;
        c.unit = QString::fromLatin1(r.unit);
        c.decimals = r.decimals;
        c.percent = r.percent;
        c.accent = Rack::current().*r.accent;
        c.height = faderHeight;
        c.faderWidth = faderWidth;
        c.resetValue = float(defaultValue(setting));
        // Both closures hold the mixer by reference, so it must outlive the faders; the setting is
        // copied because the loop variable is gone when they run.
        auto* fader = new VFader(
            c, [&mixer, setting] { return float(mixer.playoutValue(setting)); },
            [&mixer, setting](float v) { mixer.setPlayoutValue(setting, quantise(setting, v)); });
        fader->setToolTip(QString::fromUtf8(r.help));
        m_faders[i] = fader;
        row->addWidget(fader, 0, Qt::AlignTop);
    }
    connect(&mixer, &MixerState::playoutValueChanged, this,
            [this](PlayoutValue changed) { m_faders[int(changed)]->update(); });
}

} // namespace quorvane
