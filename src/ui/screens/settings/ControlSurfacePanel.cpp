/*
 * Turns clicks into calls on the control surface and shows what the surface then reports. The two
 * switch keys and the counts are written in followMap() and the device line in followDevices();
 * each reads the surface afresh when its signal comes. The constructor also runs both once, after
 * the widgets they write to exist. The mapping sheet is made on demand and watched through a
 * guarded pointer. The surface is held by reference, so it must outlive the panel.
 */
#include "ui/screens/settings/ControlSurfacePanel.h"

#include "control/ControlSurface.h"
#include "core/Brand.h"
#include "ui/screens/settings/ControlMappingSheet.h"
#include "ui/screens/settings/SettingsText.h"
#include "ui/toolkit/DAWButton.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackButtonStyle.h"
#include "ui/toolkit/RackFonts.h"
#include "ui/toolkit/RackGlyph.h"
#include "ui/screens/scheduling/ScreenParts.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvane {

ControlSurfacePanel::ControlSurfacePanel(ControlSurface& surface, QWidget* parent)
    : RackPanel(QStringLiteral("Keyboard & MIDI"), Rack::current().cyan, true, 10, parent), m_surface(surface)
{
    setObjectName(QStringLiteral("ControlSurfacePanel"));
    const SkinPalette& skin = Rack::current();
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* keys = new QHBoxLayout;
    keys->setSpacing(8);
    m_keys = new DAWButton(QStringLiteral("KEYS"), false, skin.cyan, 56, content);
    m_keys->setObjectName(QStringLiteral("keysKey"));
    m_midi = new DAWButton(QStringLiteral("MIDI"), false, skin.violet, 56, content);
    m_midi->setObjectName(QStringLiteral("midiKey"));
    m_map = new QPushButton(QStringLiteral("Map Keys & MIDI…"), content);
    m_map->setObjectName(QStringLiteral("mapKeys"));
    RackButtonStyle::apply(m_map, skin.cyan, true);
    m_map->setIcon(ScreenParts::glyph(RackGlyph::Kind::pianoKeys, skin.steel0, 14));
    m_map->setIconSize(QSize(14, 14));
    keys->addWidget(m_keys);
    keys->addWidget(m_midi);
    keys->addStretch(1);
    keys->addWidget(m_map);
    column->addLayout(keys);

    m_devices = new QLabel(content);
    m_devices->setObjectName(QStringLiteral("midiDevices"));
    m_devices->setFont(RackFonts::label(10, QFont::DemiBold));
    m_devices->setWordWrap(true);
    m_devices->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A long list of controllers is cut after its second line.
    m_devices->setMaximumHeight(2 * QFontMetrics(m_devices->font()).lineSpacing());
    column->addWidget(m_devices);

    m_counts = settingsCaption(QString(), content);
    m_counts->setObjectName(QStringLiteral("mappingCounts"));
    column->addWidget(m_counts);
    setContent(content);

    // The new state is the opposite of what the map holds, not of how the key looks. The key's own
    // light is set in followMap() alone.
    connect(m_keys, &DAWButton::clicked, this,
            [this] { m_surface.setKeyboardOn(!m_surface.map().keyboardOn); });
    connect(m_midi, &DAWButton::clicked, this, [this] { m_surface.setMidiOn(!m_surface.map().midiOn); });
    connect(m_map, &QPushButton::clicked, this, &ControlSurfacePanel::showMapping);
    connect(&m_surface, &ControlSurface::mapChanged, this, &ControlSurfacePanel::followMap);
    connect(&m_surface, &ControlSurface::devicesChanged, this, &ControlSurfacePanel::followDevices);
    followMap();
    followDevices();
}

// The bindings are passed in as plain numbers and the name as text, so the line can be built
// without a panel or a surface: 12 and 3 give "12 keys and 3 MIDI controls mapped."
QString ControlSurfacePanel::countsText(size_t keys, size_t midi, const QString& appName)
{
    return QString::number(keys) + QStringLiteral(" keys and ") + QString::number(midi) +
           QStringLiteral(" MIDI controls mapped. Keys work while ") + appName +
           QStringLiteral(" is the front app; MIDI works all the time.");
}

ControlMappingSheet* ControlSurfacePanel::mappingSheet() const
{
    // A sheet that was closed is hidden at once and deleted a moment later.
    return m_sheet && !m_sheet->isHidden() ? m_sheet.data() : nullptr;
}

void ControlSurfacePanel::showMapping()
{
    // m_sheet can track one sheet only; a second one opened here would push the first out of sight
    // of mappingSheet().
    if (mappingSheet())
        return;
    // The close action handed to the factory becomes the sheet's `onClose`. The cast relies on
    // present() returning the sheet made here, so the factory must go on making a
    // ControlMappingSheet.
    m_sheet = static_cast<ControlMappingSheet*>(RackSheet::present([this](std::function<void()> close) {
        return new ControlMappingSheet(m_surface, std::move(close), this);
    }));
}

void ControlSurfacePanel::followMap()
{
    const ControlMap& map = m_surface.map();
    m_keys->setOn(map.keyboardOn);
    m_midi->setOn(map.midiOn);
    // The counts are the sizes of the two binding maps and don't look at the switches, so bindings
    // are counted even while their switch is off.
    m_counts->setText(countsText(map.keys.size(), map.midi.size(), Brand::displayName()));
}

// Text and colour are chosen together so they can't disagree: sources A and B give "MIDI: A, B" in
// green, an empty list the dim line.
std::pair<QString, QColor> ControlSurfacePanel::deviceLine(const QStringList& devices)
{
    if (devices.isEmpty())
        return {QStringLiteral("No MIDI controller connected."), Rack::current().textDim};
    return {QStringLiteral("MIDI: ") + devices.join(QStringLiteral(", ")), Rack::current().green};
}

void ControlSurfacePanel::followDevices()
{
    const auto [text, color] = deviceLine(m_surface.devices());
    m_devices->setText(text);
    setTextColor(m_devices, color);
}

} // namespace quorvane
