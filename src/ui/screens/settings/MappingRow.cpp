/*
 * Builds one action's row of name, key slot and MIDI slot, and turns taps into calls on the
 * control surface. A tap on a tag names the slot as learning target and a clear button drops that
 * slot's binding; neither changes the row directly. refresh() reads the surface's map and learning
 * target and sets the tags and clear buttons from them. The row connects to no signal of the
 * surface, so its owner must call refresh() after a change.
 */
#include "ui/screens/settings/MappingRow.h"

#include "ui/screens/settings/MappingClearButton.h"
#include "ui/screens/settings/MappingTag.h"
#include "ui/screens/settings/SettingsText.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackFonts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace quorvane {

namespace {

// The name and slot widths are fixed so that the columns line up from row to row.
constexpr int kNameWidth = 220;
// The tag takes 160, the gap 4 and the clear button 16, 180 in all; the cell's stretch takes the
// other 20. A wider tag needs a wider slot.
constexpr int kSlotWidth = 200;

/// A slot's cell: the tag and its clear button, 4 points apart, at the cell's leading edge.
QWidget* slotCell(MappingTag* tag, MappingClearButton* clear, QWidget* parent)
{
    auto* cell = new QWidget(parent);
    cell->setFixedWidth(kSlotWidth);
    auto* line = new QHBoxLayout(cell);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    line->addWidget(tag);
    line->addWidget(clear);
    line->addStretch(1);
    return cell;
}

} // namespace

MappingRow::MappingRow(ControlSurface& surface, const ControlAction& action, QWidget* parent)
    : QWidget(parent), m_surface(surface), m_action(action)
{
    setObjectName(action.id);
    const SkinPalette& skin = Rack::current();
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(8, 3, 8, 3);
    line->setSpacing(10);

    auto* name = new QLabel(action.name, this);
    name->setFont(RackFonts::system(13, QFont::Medium));
    setTextColor(name, skin.textPrimary);
    name->setFixedWidth(kNameWidth);
    line->addWidget(name);

    // The clicks capture this copy by value, since the `action` parameter is a reference that may
    // be gone when they run.
    const QString id = action.id;
    // A fader gets a dash as wide as a slot, which keeps its MIDI slot in the same column as the
    // other rows'. Its key tag and key clear button stay null.
    if (action.kind == ControlAction::Kind::fader) {
        auto* none = new QLabel(QStringLiteral("—"), this);
        none->setObjectName(QStringLiteral("noKey"));
        none->setAlignment(Qt::AlignCenter);
        none->setFixedWidth(kSlotWidth);
        setTextColor(none, skin.textDim);
        line->addWidget(none);
    } else {
        m_keyTag = new MappingTag(QStringLiteral("SET KEY"), skin.cyan, this);
        m_keyClear = new MappingClearButton(this);
        m_keyTag->setObjectName(QStringLiteral("keyTag"));
        m_keyClear->setObjectName(QStringLiteral("keyClear"));
        line->addWidget(slotCell(m_keyTag, m_keyClear, this));
        connect(m_keyTag, &MappingTag::clicked, this,
                [this, id] { m_surface.setLearning(ControlSurface::LearnTarget::key(id)); });
        connect(m_keyClear, &MappingClearButton::clicked, this, [this, id] { m_surface.clearKey(id); });
    }
    m_midiTag = new MappingTag(QStringLiteral("LEARN"), skin.violet, this);
    m_midiClear = new MappingClearButton(this);
    m_midiTag->setObjectName(QStringLiteral("midiTag"));
    m_midiClear->setObjectName(QStringLiteral("midiClear"));
    line->addWidget(slotCell(m_midiTag, m_midiClear, this));
    connect(m_midiTag, &MappingTag::clicked, this,
            [this, id] { m_surface.setLearning(ControlSurface::LearnTarget::midi(id)); });
    connect(m_midiClear, &MappingClearButton::clicked, this, [this, id] { m_surface.clearMIDI(id); });
    line->addStretch(1);
    refresh();
}

void MappingRow::refresh()
{
    const ControlMap& map = m_surface.map();
    const std::optional<ControlSurface::LearnTarget>& learning = m_surface.learning();
    // Null on a fader row; the key clear button is made together with the tag, so this one test
    // covers both.
    if (m_keyTag) {
        const auto key = map.keys.find(m_action.id);
        const bool bound = key != map.keys.end();
        m_keyTag->setBinding(bound ? key->second.label : QString());
        // An empty optional never equals a target, so with nothing being learned neither tag of
        // the row is lit.
        m_keyTag->setLearning(learning == ControlSurface::LearnTarget::key(m_action.id));
        m_keyClear->setVisible(bound);
        m_keyClear->setEnabled(bound);
    }
    const auto midi = map.midi.find(m_action.id);
    const bool bound = midi != map.midi.end();
    // An empty label is how the tag is told that nothing is bound; it then falls back to its
    // prompt.
    m_midiTag->setBinding(bound ? midi->second.label() : QString());
    m_midiTag->setLearning(learning == ControlSurface::LearnTarget::midi(m_action.id));
    m_midiClear->setVisible(bound);
    m_midiClear->setEnabled(bound);
}

void MappingRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = Rack::current().steel0;
    // The partly clear fill lets the sheet's background show through the row.
    fill.setAlphaF(0.35);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), 5, 5);
}

} // namespace quorvane
