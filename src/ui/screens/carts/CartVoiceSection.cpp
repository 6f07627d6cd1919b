/*
 * Builds the cart recorder's voice controls and keeps them matched to the shared
 * CartRecorderState. The constructor runs the build methods once; they fill lists of keys, faders
 * and effect switches, each paired with or given a way to reach its value in the state. User input
 * writes straight into that state, and refresh() reads it back whenever the state, the recorder or
 * the finisher reports a change. No widget is the owner of a setting, so a change made elsewhere
 * shows up here too.
 */
#include "ui/screens/carts/CartVoiceSection.h"

#include "ui/screens/carts/CartRecorderState.h"
#include "ui/screens/studio/StudioLabels.h"
#include "ui/toolkit/DAWButton.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackFonts.h"
#include "ui/toolkit/RackToggleStyle.h"
#include "ui/toolkit/VFader.h"
#include "voice/MicRecorder.h"
#include "voice/TakeFinisher.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace quorvane {

namespace {

// The switch has no default, so compilers that check enum switches can point out a preset added
// without a title. The return after it covers a value outside the enum.
QString presetTitle(VoiceFXSettings::Preset preset)
{
    switch (preset) {
    case VoiceFXSettings::Preset::warmRadio:
        return QStringLiteral("Warm Radio");
    case VoiceFXSettings::Preset::brightRadio:
        return QStringLiteral("Bright Radio");
    case VoiceFXSettings::Preset::deep:
        return QStringLiteral("Deep Bass");
    case VoiceFXSettings::Preset::natural:
        return QStringLiteral("Natural");
    }
    return {};
}

} // namespace

// The state, recorder and finisher are held by reference and must outlive this widget. The
// `reprocess` function is called without a check, so it must not be empty.
CartVoiceSection::CartVoiceSection(CartRecorderState& state, MicRecorder& recorder, TakeFinisher& finisher,
                                   std::function<void()> reprocess, QWidget* parent)
    : QWidget(parent), m_state(state), m_recorder(recorder), m_finisher(finisher),
      m_reprocess(std::move(reprocess))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(StudioLabels::hairline());
    column->addWidget(buildHeader());
    column->addWidget(buildPauseRow());
    column->addWidget(buildFaders());

    // The state supplies the values shown, while the recorder and the finisher decide whether
    // Apply Sound is enabled and the busy bar is visible, so all three have to trigger a refresh.
    connect(&state, &CartRecorderState::changed, this, &CartVoiceSection::refresh);
    connect(&recorder, &MicRecorder::changed, this, &CartVoiceSection::refresh);
    connect(&finisher, &TakeFinisher::changed, this, &CartVoiceSection::refresh);
    // Has to come after the build methods, because refresh() uses their widgets without null
    // checks. The signals report later changes, so this call gives the controls their first
    // values.
    refresh();
}

QWidget* CartVoiceSection::buildHeader()
{
    const SkinPalette& skin = Rack::current();
    auto* header = new QWidget;
    auto* items = StudioLabels::row(header, 6);
    items->addWidget(
        StudioLabels::text(QStringLiteral("VOICE"), RackFonts::label(10, QFont::Black), skin.amber));
    CartRecorderState& s = m_state;
    // The outer lambda may capture by reference since it runs during this method. The click
    // handler and the lit test outlive it, so they copy the pointer to the flag, which points into
    // the state.
    const auto addKey = [&](const QString& title, bool* flag, const QColor& color) {
        auto* key = new DAWButton(title, *flag, color);
        connect(key, &DAWButton::clicked, this, [this, flag] {
            *flag = !*flag;
            // Goes out before the reprocess call, so refresh() has already relit the key and shown
            // or enabled the parts that depend on it when processing is asked for.
            Q_EMIT m_state.changed();
            m_reprocess();
        });
        items->addWidget(key);
        m_keys.emplace_back(key, [flag] { return *flag; });
        return key;
    };
    addKey(QStringLiteral("NOISE CLEAN"), &s.noiseClean, skin.cyan);
    addKey(QStringLiteral("RADIO VOICE"), &s.radioVoice, skin.red);
    addKey(QStringLiteral("BOOST"), &s.boost, skin.amber);
    // This flag lies inside the settings object. A preset assigns new contents to that object in
    // place, so the pointer kept by the key stays valid.
    addKey(QStringLiteral("NORMALIZE"), &s.settings.normalize, skin.green);
    addKey(QStringLiteral("NO DEAD AIR"), &s.tighten, skin.violet)
        ->setToolTip(QStringLiteral(
            "Shortens long pauses between your words \u2014 the words themselves are never cut"));
    items->addStretch(1);

    auto* preset = StudioLabels::key(QStringLiteral("Preset"), skin.amber, false);
    // In a dialog an auto-default button can be pressed by Enter, which would open this menu while
    // the user is typing elsewhere.
    preset->setAutoDefault(false);
    // setMenu() does not take ownership, so the menu is made a child of the button and is deleted
    // with it.
    m_presets = new QMenu(preset);
    m_presets->setObjectName(QStringLiteral("presetMenu"));
    for (VoiceFXSettings::Preset p : VoiceFXSettings::kPresets)
        m_presets->addAction(presetTitle(p), this, [this, p] {
            // The preset's EQ is meant to be heard, so the radio voice comes on with it.
            m_state.settings = m_state.settings.withPreset(p);
            m_state.radioVoice = true;
            Q_EMIT m_state.changed();
            m_reprocess();
        });
    preset->setMenu(m_presets);
    items->addWidget(preset);
    return header;
}

QWidget* CartVoiceSection::buildPauseRow()
{
    const SkinPalette& skin = Rack::current();
    m_pauseRow = new QWidget;
    m_pauseRow->setObjectName(QStringLiteral("pauseRow"));
    auto* items = StudioLabels::row(m_pauseRow, 8);
    QLabel* caption = StudioLabels::text(QStringLiteral("Longest pause kept"),
                                         RackFonts::system(12, QFont::Normal), skin.textDim);
    items->addWidget(caption);
    m_pause = new QSlider(Qt::Horizontal);
    m_pause->setObjectName(QStringLiteral("pauseSlider"));
    caption->setBuddy(m_pause);
    // The slider counts whole milliseconds while the state holds seconds: 300 to 2000 stands for
    // 0.3 to 2.0 s, and a position of 1500 is stored as 1.5.
    m_pause->setRange(300, 2000);
    m_pause->setMaximumWidth(260);
    connect(m_pause, &QSlider::valueChanged, this, [this](int ms) {
        m_state.maxPause = ms / 1000.0;
        Q_EMIT m_state.changed();
    });
    // valueChanged updates the state and the readout at each step of a drag; processing waits
    // until the handle is let go, so one drag asks for one run.
    connect(m_pause, &QSlider::sliderReleased, this, [this] { m_reprocess(); });
    items->addWidget(m_pause, 1);
    m_pauseText = StudioLabels::text(QString(), RackFonts::label(11, QFont::DemiBold), skin.textPrimary);
    m_pauseText->setObjectName(QStringLiteral("pauseReadout"));
    m_pauseText->setFixedWidth(48);
    items->addWidget(m_pauseText);
    items->addStretch(1);
    return m_pauseRow;
}

QWidget* CartVoiceSection::buildFaders()
{
    const SkinPalette& skin = Rack::current();
    auto* faders = new QWidget;
    auto* items = StudioLabels::row(faders, 6);
    items->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // One row of the fader table. The member pointer says which setting the fader edits, and
    // `group` is an index into m_groups, where refresh() enables 0 with noise clean, 1 with radio
    // voice and 2 with boost.
    struct Fader {
        const char* label;
        float VoiceFXSettings::*field;
        FaderRange range;
        bool percent;
        float reset;
        int group;
    };
    // For example, BASS runs from -6 to 12 dB, resets to 6 and sits in group 1, so it is disabled
    // while radio voice is off.
    const Fader faderRows[] = {
        {"NOISE", &VoiceFXSettings::noiseReduction, {0, 1}, true, 0.7f, 0},
        {"BASS", &VoiceFXSettings::bassDB, {-6, 12}, false, 6, 1},
        {"WARMTH", &VoiceFXSettings::warmthDB, {-6, 8}, false, 2, 1},
        {"PRESENCE", &VoiceFXSettings::presenceDB, {-6, 10}, false, 3, 1},
        {"AIR", &VoiceFXSettings::airDB, {-6, 8}, false, 1.5f, 1},
        {"COMP", &VoiceFXSettings::compression, {0, 1}, true, 0.65f, 2},
        {"BOOST", &VoiceFXSettings::voiceBoostDB, {-6, 12}, false, 3, 2},
    };
    QHBoxLayout* groupRows[3] = {};
    for (int g = 0; g < 3; ++g) {
        m_groups[g] = new QWidget;
        groupRows[g] = StudioLabels::row(m_groups[g], 6);
        items->addWidget(m_groups[g], 0, Qt::AlignTop);
    }
    m_groups[0]->setObjectName(QStringLiteral("noiseGroup"));
    m_groups[1]->setObjectName(QStringLiteral("radioGroup"));
    m_groups[2]->setObjectName(QStringLiteral("boostGroup"));
    for (const Fader& row : faderRows) {
        VFader::Config c;
        c.label = QString::fromLatin1(row.label);
        c.range = row.range;
        c.unit = row.percent ? QString() : QStringLiteral("dB");
        c.percent = row.percent;
        c.decimals = 1;
        c.accent = row.group == 0 ? skin.cyan : skin.amber;
        c.height = 110;
        c.faderWidth = 54;
        c.taper = FaderTaper::Kind::linear;
        c.resetValue = row.reset;
        c.showLabel = true;
        // Copied out because `row` refers to an array local to this method, while the fader's
        // getter and setter are called long after it has returned.
        const auto field = row.field;
        auto* fader = new VFader(
            c, [this, field] { return m_state.settings.*field; },
            [this, field](float v) { m_state.settings.*field = v; });
        groupRows[row.group]->addWidget(fader, 0, Qt::AlignTop);
        m_faders.push_back(fader);
    }
    items->addWidget(buildEffects(), 0, Qt::AlignTop);
    items->addStretch(1);
    return faders;
}

QWidget* CartVoiceSection::buildEffects()
{
    const SkinPalette& skin = Rack::current();
    auto* effects = new QWidget;
    auto* column = new QVBoxLayout(effects);
    column->setContentsMargins(10, 0, 0, 0);
    column->setSpacing(8);
    for (const auto& effect :
         {std::pair{"Reverb", &VoiceFXSettings::reverbOn}, std::pair{"Echo", &VoiceFXSettings::delayOn},
          std::pair{"Chorus", &VoiceFXSettings::chorusOn}}) {
        // A plain copy, not a structured binding: lambdas may capture those only from C++20
        // compilers newer than Debian's clang.
        const auto field = effect.second;
        auto* toggle = new QCheckBox(QString::fromLatin1(effect.first));
        RackToggleStyle::apply(toggle, skin.violet);
        // Writes the value without emitting changed(), since nothing else in this section depends
        // on the effect switches.
        connect(toggle, &QCheckBox::toggled, this, [this, field](bool on) { m_state.settings.*field = on; });
        column->addWidget(toggle);
        m_effects.emplace_back(toggle, field);
    }
    m_apply = StudioLabels::key(QStringLiteral("Apply Sound"), skin.amber, true);
    m_apply->setObjectName(QStringLiteral("applyButton"));
    m_apply->setAutoDefault(false);
    m_apply->setToolTip(QStringLiteral("Hear the take with the faders as they are now"));
    connect(m_apply, &QPushButton::clicked, this, [this] { m_reprocess(); });
    column->addWidget(m_apply);
    m_busy = new QProgressBar;
    m_busy->setObjectName(QStringLiteral("busy"));
    // An equal minimum and maximum of 0 makes Qt draw an endless busy animation instead of a
    // percentage.
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(false);
    m_busy->setFixedSize(60, 6);
    column->addWidget(m_busy);
    column->addStretch(1);
    return effects;
}

// Compares the exact text on the key, including case, and returns null when none matches. "BOOST"
// names both a key and a fader, so the lookups are kept apart.
DAWButton* CartVoiceSection::key(const QString& title) const
{
    for (const auto& [key, lit] : m_keys)
        if (key->text() == title)
            return key;
    return nullptr;
}

VFader* CartVoiceSection::fader(const QString& label) const
{
    for (VFader* f : m_faders)
        if (f->config().label == label)
            return f;
    return nullptr;
}

QCheckBox* CartVoiceSection::effect(const QString& text) const
{
    for (const auto& [toggle, field] : m_effects)
        if (toggle->text() == text)
            return toggle;
    return nullptr;
}

void CartVoiceSection::refresh()
{
    const CartRecorderState& s = m_state;
    for (const auto& [key, lit] : m_keys)
        key->setOn(lit());
    m_pauseRow->setVisible(s.tighten);
    // While the user holds the handle it is left alone, so a refresh from any of the three sources
    // cannot pull it away.
    if (!m_pause->isSliderDown()) {
        // Without the blocker setValue() would fire valueChanged, which writes the state and emits
        // changed() again. It also keeps a pause outside the slider's range intact: 5.0 s puts the
        // handle at 2000, but the state and the readout stay at 5.0.
        const QSignalBlocker quiet(m_pause);
        // Rounded, not truncated: 1005 ms is stored as 1.005, which times 1000 comes out just
        // below 1005 and would be cut to 1004.
        m_pause->setValue(int(std::lround(s.maxPause * 1000)));
    }
    m_pauseText->setText(QString::asprintf("%.1f s", s.maxPause));
    m_groups[0]->setEnabled(s.noiseClean);
    m_groups[1]->setEnabled(s.radioVoice);
    m_groups[2]->setEnabled(s.boost);
    // The faders were given a getter instead of a value, so a repaint request is enough here.
    for (VFader* f : m_faders)
        f->update();
    for (const auto& [toggle, field] : m_effects) {
        const QSignalBlocker quiet(toggle);
        toggle->setChecked(s.settings.*field);
    }
    // Applying needs a finished take, and waits while an earlier run is still processing.
    m_apply->setEnabled(m_recorder.finished() && !m_finisher.processing());
    m_busy->setVisible(m_finisher.processing());
}

} // namespace quorvane
