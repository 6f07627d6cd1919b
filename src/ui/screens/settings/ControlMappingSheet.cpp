/*
 * Builds the sheet on which actions are bound to keys and MIDI controls, with one row per action
 * under its group's heading. The bindings and the learning state live in the ControlSurface, not
 * here: the buttons change the surface, and its signals bring the rows and the MIDI line up to
 * date. Learning must not outlast the sheet, so both finish() and the destructor end it.
 */
#include "ui/screens/settings/ControlMappingSheet.h"

#include "control/ControlAction.h"
#include "control/ControlSurface.h"
#include "ui/screens/settings/MappingRow.h"
#include "ui/screens/settings/SettingsText.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackButtonStyle.h"
#include "ui/toolkit/RackFonts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quorvane {

namespace {

// The sheet has a fixed size; the margins leave 720 px of its width for the contents.
constexpr int kWidth = 760;
constexpr int kHeight = 640;
constexpr int kMargin = 20;

QLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setFont(font);
    setTextColor(l, color);
    return l;
}

QPushButton* barButton(const QString& title, const QColor& accent, bool prominent, QWidget* parent)
{
    auto* button = new QPushButton(title, parent);
    RackButtonStyle::apply(button, accent, prominent);
    // Only Done answers the Return key.
    button->setAutoDefault(false);
    return button;
}

} // namespace

// The order here is the order of the sections. Each name must equal the `group` text of its
// actions exactly, since buildList() matches on it and an action of a group not listed gets no
// row. Built once and kept for the whole run, so the reference stays valid.
const QStringList& ControlMappingSheet::groups()
{
    static const QStringList kGroups = {QStringLiteral("Transport"), QStringLiteral("Live Mic"),
                                        QStringLiteral("Carts"), QStringLiteral("Faders")};
    return kGroups;
}

// `surface` is kept by reference and is still used in the destructor, so it must outlive the
// sheet.
ControlMappingSheet::ControlMappingSheet(ControlSurface& surface, std::function<void()> onClose,
                                         QWidget* parent)
    : RackSheet(std::move(onClose), parent), m_surface(surface)
{
    setObjectName(QStringLiteral("ControlMappingSheet"));
    const SkinPalette& skin = Rack::current();
    setWindowTitle(QStringLiteral("Keyboard & MIDI Mapping"));
    setFixedSize(kWidth, kHeight);
    // Dark whatever the skin's lightness, down to the list's scroll bar.
    QPalette dark = palette();
    dark.setColor(QPalette::Base, skin.steel0);
    dark.setColor(QPalette::Button, skin.steel2);
    dark.setColor(QPalette::ButtonText, skin.textPrimary);
    setPalette(dark);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->addWidget(label(QStringLiteral("KEYBOARD & MIDI MAPPING"), RackFonts::label(14, QFont::Black),
                            skin.textPrimary, this));
    header->addStretch(1);
    m_lastMIDI = label(QString(), RackFonts::label(10, QFont::DemiBold), skin.violet, this);
    m_lastMIDI->setObjectName(QStringLiteral("lastMIDI"));
    header->addWidget(m_lastMIDI);
    column->addLayout(header);

    QLabel* instructions =
        label(QStringLiteral(
                  "Click SET KEY or LEARN, then press a key or move a pad, button, knob or fader on your "
                  "controller. Esc cancels. Faders and knobs (CC) suit the fader rows; pads (notes) suit "
                  "buttons."),
              RackFonts::system(12, QFont::Normal), skin.textDim, this);
    instructions->setWordWrap(true);
    column->addWidget(instructions);
    column->addWidget(buildList(), 1);

    auto* bar = new QHBoxLayout;
    bar->setSpacing(8);
    m_defaultKeys = barButton(QStringLiteral("Default Keys (F1–F12 = pads)"), skin.cyan, false, this);
    m_clearAll = barButton(QStringLiteral("Clear All"), skin.red, false, this);
    m_done = barButton(QStringLiteral("Done"), skin.green, true, this);
    m_done->setDefault(true);
    bar->addWidget(m_defaultKeys);
    bar->addWidget(m_clearAll);
    bar->addStretch(1);
    bar->addWidget(m_done);
    column->addLayout(bar);

    connect(m_defaultKeys, &QPushButton::clicked, this, [this] { m_surface.loadDefaultKeys(); });
    connect(m_clearAll, &QPushButton::clicked, this, &ControlMappingSheet::clearAll);
    connect(m_done, &QPushButton::clicked, this, &ControlMappingSheet::finish);
    // Both signals refresh all rows, so neither the handlers nor the buttons have to know which
    // rows a change touches.
    connect(&m_surface, &ControlSurface::mapChanged, this, &ControlMappingSheet::refreshRows);
    connect(&m_surface, &ControlSurface::learningChanged, this, &ControlMappingSheet::refreshRows);
    connect(&m_surface, &ControlSurface::lastMIDIChanged, this, &ControlMappingSheet::showLastMIDI);
    // The signal covers later messages only; this puts the first text into the label, which was
    // made empty.
    showLastMIDI();
    // Named so that tests can find them.
    m_defaultKeys->setObjectName(QStringLiteral("defaultKeys"));
    m_clearAll->setObjectName(QStringLiteral("clearAll"));
    m_done->setObjectName(QStringLiteral("done"));
}

// Covers a sheet that is destroyed without finish(), which would leave the surface waiting for a
// key or control. The rows still exist while this body runs, so a refreshRows() set off by the
// call finds them intact.
ControlMappingSheet::~ControlMappingSheet()
{
    if (m_surface.learning())
        m_surface.setLearning(std::nullopt);
}

// Goes through all actions once per group, so rows follow groups() first and the order of
// ControlAction::all() within a group. It also fills m_rows, in the order shown, and is meant to
// run once: a second call would add every row again.
QWidget* ControlMappingSheet::buildList()
{
    const SkinPalette& skin = Rack::current();
    auto* list = new QWidget;
    list->setAutoFillBackground(false);
    auto* stack = new QVBoxLayout(list);
    stack->setContentsMargins(0, 4, 0, 4);
    stack->setSpacing(14);
    for (const QString& group : groups()) {
        auto* section = new QVBoxLayout;
        section->setSpacing(4);
        section->addWidget(label(group.toUpper(), RackFonts::label(10, QFont::Black), skin.amber, list));
        for (const ControlAction& action : ControlAction::all()) {
            if (action.group != group)
                continue;
            auto* row = new MappingRow(m_surface, action, list);
            section->addWidget(row);
            m_rows.push_back(row);
        }
        stack->addLayout(section);
    }
    // Takes up spare height at the bottom, so the sections stay packed at the top.
    stack->addStretch(1);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("mappingList"));
    // The scroll area takes ownership of `list`, which was made without a parent, and with it of
    // the rows.
    scroll->setWidget(list);
    // Lets the list take the viewport's width. That matters because the horizontal bar is off, so
    // anything wider could not be scrolled to.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Permanently shown, so the width left for the rows does not depend on the length of the list.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

// Searches the rows in order and gives null for an id that has none, so callers have to check. The
// row still belongs to the sheet.
MappingRow* ControlMappingSheet::row(const QString& id) const
{
    for (MappingRow* r : m_rows)
        if (r->action().id == id)
            return r;
    return nullptr;
}

void ControlMappingSheet::refreshRows()
{
    for (MappingRow* r : m_rows)
        r->refresh();
}

// An empty text means there is no message to show yet, and a hint takes its place.
void ControlMappingSheet::showLastMIDI()
{
    const QString& last = m_surface.lastMIDI();
    m_lastMIDI->setText(last.isEmpty() ? QStringLiteral("Move a control to see it here")
                                       : QStringLiteral("Last MIDI: ") + last);
}

// Works on a copy of the map and hands it over in two steps, first without keys, then without MIDI
// bindings as well. Between them the surface holds a map whose keys are gone but whose MIDI
// bindings remain.
void ControlMappingSheet::clearAll()
{
    ControlMap map = m_surface.map();
    map.keys.clear();
    m_surface.setMap(map);
    map.midi.clear();
    m_surface.setMap(map);
}

void ControlMappingSheet::finish()
{
    // Learning ends first, while the sheet is certain to exist. runClose() stays last because the
    // owner's callback may destroy the sheet, after which no member may be touched.
    m_surface.setLearning(std::nullopt);
    runClose();
}

} // namespace quorvane
