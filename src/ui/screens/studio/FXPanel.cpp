/*
 * Builds switches, a room choice, preset buttons and three banks of faders, and ties them to one
 * settings store. A switch, the room choice or a fader copies the store's settings, changes its
 * field and passes the copy to set(); settingsChanged() then leads to refresh(), which brings the
 * widgets in line with the store. Sizing runs apart from this: a resized viewport refits the
 * faders and the content's minimum height, and a resized content calls place(), which positions
 * the controls and the banks by hand.
 */
#include "ui/screens/studio/FXPanel.h"

#include "ui/screens/studio/FXBank.h"
#include "ui/screens/studio/StudioLabels.h"
#include "ui/toolkit/FaderRow.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackButtonStyle.h"
#include "ui/toolkit/RackEnvironment.h"
#include "ui/toolkit/RackPanel.h"
#include "ui/toolkit/VerticalScroll.h"
#include "ui/toolkit/RackTheme.h"
#include "ui/toolkit/RackToggleStyle.h"
#include "ui/toolkit/VFader.h"
#include "voice/VoiceFXStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvane {

namespace {

constexpr int kInset = 4;
constexpr int kRowGap = 12;

using Settings = VoiceFXSettings;

// One row of the fader table. `bank` indexes both the banks and the accents in buildBanks(), so
// those arrays must keep the same order. `field` is a pointer to member, which lets the same code
// read the live value, write it and look up its default.
struct BankFader {
    int bank;
    const char* label;
    float Settings::*field;
    FaderRange range;
    const char* unit;
    int decimals;
    bool percent;
    /// The switch the fader also waits for; none for the tone faders.
    bool Settings::*needs;
};

// The reset values are the settings' defaults (the Warm Radio voice for the tone faders).
const BankFader kFaders[] = {
    {0, "NOISE REMOVAL", &Settings::noiseReduction, {0, 1}, "", 1, true, nullptr},
    {0, "LOW CUT", &Settings::lowCutHz, {40, 200}, "Hz", 0, false, nullptr},
    {1, "BASS", &Settings::bassDB, {-6, 12}, "dB", 1, false, nullptr},
    {1, "WARMTH", &Settings::warmthDB, {-6, 8}, "dB", 1, false, nullptr},
    {1, "MUD CUT", &Settings::mudCutDB, {-9, 3}, "dB", 1, false, nullptr},
    {1, "PRESENCE", &Settings::presenceDB, {-6, 10}, "dB", 1, false, nullptr},
    {1, "AIR", &Settings::airDB, {-6, 8}, "dB", 1, false, nullptr},
    {1, "COMP", &Settings::compression, {0, 1}, "", 1, true, nullptr},
    {1, "VOICE BOOST", &Settings::voiceBoostDB, {-6, 12}, "dB", 1, false, nullptr},
    {2, "CHORUS", &Settings::chorusMix, {0, 1}, "", 1, true, &Settings::chorusOn},
    {2, "DELAY TIME", &Settings::delayMs, {40, 800}, "ms", 0, false, &Settings::delayOn},
    {2, "FEEDBACK", &Settings::delayFeedback, {0, 0.8f}, "", 1, true, &Settings::delayOn},
    {2, "DELAY MIX", &Settings::delayMix, {0, 0.6f}, "", 1, true, &Settings::delayOn},
    {2, "REVERB", &Settings::reverbMix, {0, 0.6f}, "", 1, true, &Settings::reverbOn},
};

// The accent is a member of the palette rather than a colour, because the table is static and the
// palette is only asked for when the panel is built.
struct PresetKey {
    Settings::Preset preset;
    const char* caption;
    QColor SkinPalette::*accent;
};
const PresetKey kPresetKeys[] = {
    {Settings::Preset::warmRadio, "Warm Radio", &SkinPalette::red},
    {Settings::Preset::brightRadio, "Bright Radio", &SkinPalette::amber},
    {Settings::Preset::deep, "Deep Bass", &SkinPalette::amber},
    {Settings::Preset::natural, "Natural", &SkinPalette::amber},
};

// In the order of Settings::kRooms: the combo box's index is used directly as an index into that
// array.
const char* const kRoomTexts[] = {"Small Room", "Room", "Plate", "Hall", "Large Hall", "Cathedral"};

} // namespace

qreal FXPanel::faderWidth(qreal w)
{
    // The 14 is the number of faders in kFaders, so a longer table needs a new divisor. A width of
    // 1000 gives 900 / 14 - 12, about 52.3; the lower bound of 38 holds up to a width of 800 and
    // the upper one of 66 from 1192.
    return std::clamp<qreal>((w - 100) / 14 - 12, 38, 66);
}

qreal FXPanel::faderHeight(qreal h)
{
    // A height of 400 gives faders of 250; from 250 downwards the floor of 100 holds.
    return std::max<qreal>(h - 150, 100);
}

FXPanel::FXPanel(VoiceFXStore& store, QWidget* parent) : QWidget(parent), m_store(store)
{
    const SkinPalette& skin = Rack::current();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(kInset, kInset, kInset, kInset);
    auto* panel =
        new RackPanel(QStringLiteral("Voice FX \u2014 double-click a fader to reset"), skin.amber, true, 10);
    RackEnvironment::setPanelFill(panel, true);
    // Lower than the faders' floor, the banks scroll in the panel rather than run off its
    // bottom.
    m_content = new QWidget;
    m_scroll = verticalScroll(m_content);
    panel->setContent(m_scroll);
    outer->addWidget(panel);

    // The content has no layout of its own: this strip and the bank row are its direct children,
    // and place() sets their geometry.
    m_top = new QWidget(m_content);
    auto* top = new QHBoxLayout(m_top);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(6);
    top->addWidget(addToggle(QStringLiteral("Voice FX on"), &Settings::enabled, skin.amber));
    top->addWidget(StudioLabels::hairline(false));
    // Everything in this group is disabled as one by refresh(). The main switch stays outside it,
    // or it could not be turned on again.
    m_group = new QWidget;
    auto* group = new QHBoxLayout(m_group);
    group->setContentsMargins(0, 0, 0, 0);
    group->setSpacing(6);
    group->addWidget(addToggle(QStringLiteral("Chorus"), &Settings::chorusOn, skin.violet));
    group->addWidget(addToggle(QStringLiteral("Delay"), &Settings::delayOn, skin.violet));
    group->addWidget(addToggle(QStringLiteral("Reverb"), &Settings::reverbOn, skin.violet));
    m_room = new QComboBox;
    m_room->setObjectName(QStringLiteral("roomChoice"));
    for (const char* text : kRoomTexts)
        m_room->addItem(QString::fromUtf8(text));
    m_room->setMaximumWidth(140);
    RackTheme::rackTinted(m_room, skin.violet);
    connect(m_room, &QComboBox::currentIndexChanged, this, [this](int i) {
        // A combo box without a current item reports -1, which would index before the start of
        // kRooms.
        if (i < 0)
            return;
        Settings s = m_store.settings();
        s.reverbRoom = Settings::kRooms[size_t(i)];
        set(s);
    });
    group->addWidget(m_room);
    group->addWidget(addToggle(QStringLiteral("Normalize \u22121 dB"), &Settings::normalize, skin.green));
    top->addWidget(m_group);
    top->addStretch(1);
    for (const PresetKey& key : kPresetKeys) {
        auto* button = new QPushButton(QString::fromUtf8(key.caption));
        RackButtonStyle::apply(button, skin.*key.accent, false);
        // The settings are read at the click, not when the button is made, so withPreset() starts
        // from the current values.
        connect(button, &QPushButton::clicked, this,
                [this, preset = key.preset] { set(m_store.settings().withPreset(preset)); });
        m_presets[key.preset] = button;
        top->addWidget(button);
    }

    // Two sizes matter: the viewport's decides how large the faders are, the content's where
    // things go. The content can be taller than the viewport, so one cannot stand in for the
    // other.
    m_scroll->viewport()->installEventFilter(this);
    m_content->installEventFilter(this);
    connect(&m_store, &VoiceFXStore::settingsChanged, this, &FXPanel::refresh);
    buildBanks();
    refresh();
}

// Makes a switch bound to one bool field and records the pair in m_toggles, from which refresh()
// sets its state and toggle() finds it by caption. The caller places the returned switch in a
// layout, which gives it its parent.
QCheckBox* FXPanel::addToggle(const QString& text, bool Settings::*field, const QColor& accent)
{
    auto* toggle = new QCheckBox(text);
    RackToggleStyle::apply(toggle, accent);
    connect(toggle, &QCheckBox::toggled, this, [this, field](bool on) {
        // The store takes whole settings, so the change is made on a fresh copy; a copy kept from
        // earlier would undo what other controls have written since.
        Settings s = m_store.settings();
        s.*field = on;
        set(s);
    });
    m_toggles.emplace_back(toggle, field);
    return toggle;
}

QCheckBox* FXPanel::toggle(const QString& text) const
{
    for (const auto& [box, field] : m_toggles)
        if (box->text() == text)
            return box;
    return nullptr;
}

VFader* FXPanel::fader(const QString& label) const
{
    for (VFader* f : m_faders)
        if (f->config().label == label)
            return f;
    return nullptr;
}

QSize FXPanel::contentSize() const
{
    return m_scroll->viewport()->size();
}

// No widget is updated here; that is left to refresh(), connected to the store's
// settingsChanged(), so changes made elsewhere take the same path.
void FXPanel::set(const Settings& settings)
{
    m_store.setSettings(settings);
}

bool FXPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Resize)
        return QWidget::eventFilter(watched, event);
    if (watched == m_scroll->viewport()) {
        // The fit comes first because the next line reads the row's size hint, which depends on
        // the fader size. The minimum height then keeps the content tall enough for both strips,
        // and a lower viewport scrolls.
        m_row->fit(static_cast<QResizeEvent*>(event)->size());
        m_content->setMinimumHeight(m_top->sizeHint().height() + kRowGap + m_row->sizeHint().height());
    } else if (watched == m_content) {
        place();
    }
    // The base class returns false, so the watched widgets still receive their resize events.
    return QWidget::eventFilter(watched, event);
}

void FXPanel::place()
{
    const int w = m_content->width();
    const int topHeight = m_top->sizeHint().height();
    m_top->setGeometry(0, 0, w, topHeight);
    // The banks spread across the width; when they need more, the row is centred and runs
    // past both edges alike.
    const QSize need = m_row->sizeHint();
    // With a content width of 600 and banks that need 700, the row is 700 wide and starts at -50,
    // losing 50 pixels on each side. With room to spare it takes the full width from 0.
    const int rowWidth = std::max(w, need.width());
    m_row->setGeometry((w - rowWidth) / 2, topHeight + kRowGap, rowWidth, need.height());
}

qreal FXPanel::currentFaderWidth() const
{
    return m_row->faderSize().width;
}

qreal FXPanel::currentFaderHeight() const
{
    return m_row->faderSize().height;
}

// Creates the row and its banks, then one fader for each entry of kFaders. It must run before
// anything that uses m_row, such as place(), refresh() or the size getters.
void FXPanel::buildBanks()
{
    m_row = new FaderRow(
        [](QSize room) {
            return FaderRow::Size{faderWidth(room.width()), faderHeight(room.height())};
        },
        m_content);
    m_row->setObjectName(QStringLiteral("bankRow"));
    // The floor, until the panel is given its room.
    m_row->fit(QSize(0, 0));
    // A room of 0 by 0 yields the lower bounds, 38 by 100, and the faders are created at that
    // size.
    const auto [width, height] = m_row->faderSize();
    const SkinPalette& skin = Rack::current();
    QHBoxLayout* row = m_row->row();
    row->setSpacing(10);
    FXBank* banks[] = {new FXBank(QStringLiteral("CLEAN-UP"), skin.cyan),
                       new FXBank(QStringLiteral("RADIO VOICE"), skin.amber),
                       new FXBank(QStringLiteral("SPACE"), skin.violet)};
    const QColor accents[] = {skin.cyan, skin.amber, skin.violet};
    const Settings defaults;
    for (const BankFader& f : kFaders) {
        VFader::Config c;
        c.label = QString::fromUtf8(f.label);
        c.range = f.range;
        c.unit = QString::fromUtf8(f.unit);
        c.decimals = f.decimals;
        c.percent = f.percent;
        c.accent = accents[f.bank];
        c.height = height;
        c.taper = FaderTaper::Kind::linear;
        c.resetValue = defaults.*f.field;
        c.faderWidth = width;
        c.showLabel = true;
        // The fader holds no copy of the setting: it reads through the first function and writes
        // through the second. Both capture only the pointer to member and this panel.
        auto* fader = new VFader(
            c, [this, field = f.field] { return m_store.settings().*field; },
            [this, field = f.field](float v) {
                Settings s = m_store.settings();
                s.*field = v;
                set(s);
            });
        banks[f.bank]->addFader(fader);
        m_faders.push_back(fader);
        // Pushed in step with m_faders, since refresh() pairs the two vectors by index; null
        // entries are kept for faders without a switch.
        m_faderSwitch.push_back(f.needs);
    }
    // Equal stretches before, between and after the banks share out the spare width evenly.
    row->addStretch(1);
    for (FXBank* bank : banks) {
        row->addWidget(bank, 0, Qt::AlignTop);
        row->addStretch(1);
    }
    refresh();
    place();
}

void FXPanel::refresh()
{
    const Settings& s = m_store.settings();
    for (const auto& [box, field] : m_toggles) {
        // setChecked() would otherwise emit toggled(), whose handler writes to the store again in
        // the middle of a refresh.
        const QSignalBlocker block(box);
        box->setChecked(s.*field);
    }
    {
        const QSignalBlocker block(m_room);
        const auto room = std::find(Settings::kRooms.begin(), Settings::kRooms.end(), s.reverbRoom);
        m_room->setCurrentIndex(int(room - Settings::kRooms.begin()));
    }
    m_room->setVisible(s.reverbOn);
    m_group->setEnabled(s.enabled);
    m_row->setEnabled(s.enabled);
    for (size_t i = 0; i < m_faders.size(); ++i) {
        // A null switch leaves the fader enabled. This adds to the row's own state: with the
        // chorus on but the voice effects off, the chorus fader stays disabled because its parent
        // is.
        m_faders[i]->setEnabled(!m_faderSwitch[i] || s.*m_faderSwitch[i]);
        m_faders[i]->refresh();
    }
    // Showing or hiding the room choice can change the size hint of the controls above, on which
    // the banks' position depends.
    if (m_content->width() > 0)
        place();
}

} // namespace quorvane
