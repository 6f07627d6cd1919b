/*
 * Describes the two halves of the sound screen as data and lets one panel class serve both. Each
 * config holds pointers to settings members, ranges and lambdas: a fader's read lambda takes its
 * value out of a settings object, and its write lambda returns a whole new settings object instead
 * of touching the store. Only the preset lambdas call the store. The view keeps the two panels as
 * child widgets and places them by hand on each resize, without a layout.
 */
#include "ui/screens/sound/SoundView.h"

#include "playout/StationFXChain.h"
#include "playout/StationFXStore.h"
#include "ui/screens/sound/SoundBindings.h"
#include "ui/screens/sound/SoundPanel.h"

namespace quorvane {

namespace {

using Settings = StationFXSettings;

// Describes a fader bound to one float member of the settings. The lambdas outlive this call, so
// they capture the member pointers and the step by value; a reference to a parameter would dangle.
SoundPanel::Fader field(const QString& label, FaderRange range, double step, const QString& unit,
                        int decimals, bool percent, float reset, QColor SkinPalette::*accent,
                        float Settings::*member, QString Settings::*preset)
{
    SoundPanel::Fader f;
    f.label = label;
    f.range = range;
    f.unit = unit;
    f.decimals = decimals;
    f.percent = percent;
    f.reset = reset;
    f.accent = accent;
    f.read = [member](const Settings& s) { return s.*member; };
    f.write = [member, preset, step](const Settings& s, float v) {
        return sound::withField(s, member, preset, v, step);
    };
    return f;
}

SoundPanel::Config eqConfig()
{
    SoundPanel::Config c;
    c.title = QStringLiteral("Station EQ \u2014 music & carts on air");
    c.accent = &SkinPalette::cyan;
    c.keyOn = QStringLiteral("EQ ON");
    c.keyOff = QStringLiteral("EQ OFF");
    c.keyWidth = 70;
    c.on = &Settings::eqOn;
    c.preset = &Settings::eqPreset;
    // The names follow the order of EQPreset::all(), and apply() uses the index of a name in that
    // same list. Sorting or filtering the names here alone would make a key apply a different
    // preset from the one it names.
    for (const EQPreset& p : EQPreset::all())
        c.presets << p.name;
    c.apply = [](StationFXStore& store, int i) { store.applyEQ(EQPreset::all()[size_t(i)]); };
    // "Reset Flat" applies index 0, so the first entry of EQPreset::all() has to stay the flat
    // one.
    c.resetFlat = true;
    const QString hz = QStringLiteral("Hz");
    const QString dB = QStringLiteral("dB");
    c.faders.push_back(field(QStringLiteral("LOW CUT"), {20, 200}, 1, hz, 0, false, 25, &SkinPalette::violet,
                             &Settings::lowCutHz, &Settings::eqPreset));
    // A band is reached by its index, not by a member pointer, so field() does not fit here. Each
    // lambda captures its own copy of `band`; kBandLabels needs an entry for each index below
    // kBandCount.
    for (int band = 0; band < Settings::kBandCount; ++band) {
        SoundPanel::Fader f;
        f.label = QString::fromLatin1(StationFXChain::kBandLabels[size_t(band)]);
        f.range = {-12, 12};
        f.unit = dB;
        f.decimals = 1;
        f.reset = 0;
        f.accent = &SkinPalette::cyan;
        f.read = [band](const Settings& s) { return sound::gain(s, band); };
        f.write = [band](const Settings& s, float v) { return sound::withGain(s, band, v); };
        c.faders.push_back(f);
    }
    c.faders.push_back(field(QStringLiteral("OUTPUT"), {-12, 6}, 0.5, dB, 1, false, 0, &SkinPalette::red,
                             &Settings::outputDB, &Settings::eqPreset));
    return c;
}

SoundPanel::Config reverbConfig()
{
    SoundPanel::Config c;
    c.title = QStringLiteral("Station Reverb \u2014 studio send / return");
    c.accent = &SkinPalette::violet;
    c.keyOn = QStringLiteral("REVERB ON");
    c.keyOff = QStringLiteral("REVERB OFF");
    c.keyWidth = 96;
    c.on = &Settings::reverbOn;
    c.preset = &Settings::reverbPreset;
    // The same pairing of name and index as for the EQ presets: the list order must match
    // ReverbPreset::all().
    for (const ReverbPreset& p : ReverbPreset::all())
        c.presets << p.name;
    c.apply = [](StationFXStore& store, int i) { store.applyReverb(ReverbPreset::all()[size_t(i)]); };
    const QString none;
    const QString ms = QStringLiteral("ms");
    const QString hz = QStringLiteral("Hz");
    QString Settings::*preset = &Settings::reverbPreset;
    // Range, step and reset share the unit of the settings member: SEND runs from 0 to 0.5 and
    // resets to 0.12, also where `percent` is set. This LOW CUT is bound to reverbLowCutHz, apart
    // from the EQ fader of the same label.
    c.faders = {
        field(QStringLiteral("SEND"), {0, 0.5f}, 0.01, none, 1, true, 0.12f, &SkinPalette::violet,
              &Settings::send, preset),
        field(QStringLiteral("DECAY"), {0.2f, 8}, 0.1, QStringLiteral("s"), 1, false, 1.8f,
              &SkinPalette::violet, &Settings::decay, preset),
        field(QStringLiteral("PRE-DELAY"), {0, 120}, 1, ms, 0, false, 20, &SkinPalette::cyan,
              &Settings::preDelayMs, preset),
        field(QStringLiteral("SIZE"), {10, 250}, 1, ms, 0, false, 60, &SkinPalette::cyan, &Settings::sizeMs,
              preset),
        field(QStringLiteral("BRIGHT"), {0.2f, 1}, 0.05, none, 1, true, 0.6f, &SkinPalette::amber,
              &Settings::brightness, preset),
        field(QStringLiteral("DAMPING"), {2000, 16000}, 100, hz, 0, false, 8000, &SkinPalette::amber,
              &Settings::dampingHz, preset),
        field(QStringLiteral("LOW CUT"), {80, 800}, 10, hz, 0, false, 300, &SkinPalette::amber,
              &Settings::reverbLowCutHz, preset),
    };
    return c;
}

} // namespace

// Both panels keep a reference to the store, so it must outlive this view.
SoundView::SoundView(StationFXStore& store, QWidget* parent)
    : QWidget(parent), m_eq(new SoundPanel(store, eqConfig(), this)),
      m_reverb(new SoundPanel(store, reverbConfig(), this))
{
    m_eq->setObjectName(QStringLiteral("eqPanel"));
    m_reverb->setObjectName(QStringLiteral("reverbPanel"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void SoundView::resizeEvent(QResizeEvent*)
{
    // The right panel takes what the integer division leaves over: a width of 801 gives 400 and
    // 401, with no uncovered column at the edge.
    const int half = width() / 2;
    m_eq->setGeometry(0, 0, half, height());
    m_reverb->setGeometry(half, 0, width() - half, height());
}

} // namespace quorvane
