/*
 * Builds one effect panel, with its key, presets and faders, from a Config that names settings and
 * skin fields through member pointers. The controls write to the store, and its settingsChanged
 * signal brings refresh() round to show the result, so a change made elsewhere appears in the same
 * way. The content has no layout: an event filter watches its size, fits the faders to it and then
 * calls place() to position header, grid and fader row.
 */
#include "ui/screens/sound/SoundPanel.h"

#include "playout/StationFXStore.h"
#include "ui/screens/sound/PresetGrid.h"
#include "ui/toolkit/DAWButton.h"
#include "ui/toolkit/FaderRow.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackButtonStyle.h"
#include "ui/toolkit/RackEnvironment.h"
#include "ui/toolkit/RackFonts.h"
#include "ui/toolkit/RackPanel.h"
#include "ui/toolkit/VFader.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvane {

namespace {
constexpr int kInset = 4;
constexpr int kRowGap = 12;
constexpr int kFaderGap = 2;
} // namespace

qreal SoundPanel::faderWidth(qreal w, int n)
{
    // Shares the width among n faders within 38 to 64. With 7 faders, a width of 600 gives 68 and
    // is capped at 64, 400 gives about 39.4, and 300 gives about 25 and is raised to 38.
    return std::clamp<qreal>((w - 40) / n - 12, 38, 64);
}

qreal SoundPanel::faderHeight(qreal h)
{
    // A height of 400 leaves 190 for the faders; from 300 downwards they stay at 90.
    return std::max<qreal>(h - 210, 90);
}

// The config is moved into m_config, so everything below has to read the member and not the
// emptied parameter. The store is used for as long as the panel lives.
SoundPanel::SoundPanel(StationFXStore& store, Config config, QWidget* parent)
    : QWidget(parent), m_store(store), m_config(std::move(config))
{
    const SkinPalette& skin = Rack::current();
    // Colours are read from the skin once, here and in buildFaders(); refresh() does not take them
    // again.
    const QColor accent = skin.*m_config.accent;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(kInset, kInset, kInset, kInset);
    auto* panel = new RackPanel(m_config.title, accent, true, 10);
    RackEnvironment::setPanelFill(panel, true);
    // The content lays itself out from its own size, so the faders can shrink again.
    m_content = new QWidget;
    m_content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    panel->setContent(m_content);
    outer->addWidget(panel);

    m_header = new QWidget(m_content);
    auto* header = new QHBoxLayout(m_header);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(8);
    m_key = new DAWButton(m_config.keyOff, false, accent, m_config.keyWidth);
    m_key->setObjectName(QStringLiteral("key"));
    connect(m_key, &DAWButton::clicked, this, [this] {
        // Works on a copy and hands back the whole settings, so the key flips one switch and
        // leaves every other value as it was.
        StationFXSettings s = m_store.settings();
        s.*m_config.on = !(s.*m_config.on);
        m_store.setSettings(s);
    });
    header->addWidget(m_key);
    m_presetLabel = new QLabel;
    m_presetLabel->setObjectName(QStringLiteral("presetLabel"));
    m_presetLabel->setTextFormat(Qt::PlainText);
    m_presetLabel->setFont(RackFonts::label(11, QFont::DemiBold));
    QPalette ink = m_presetLabel->palette();
    ink.setColor(QPalette::WindowText, skin.textDim);
    m_presetLabel->setPalette(ink);
    header->addWidget(m_presetLabel);
    header->addStretch(1);
    if (m_config.resetFlat) {
        m_reset = new QPushButton(QStringLiteral("Reset Flat"));
        m_reset->setObjectName(QStringLiteral("resetButton"));
        RackButtonStyle::apply(m_reset, accent, false);
        // Applies the first preset, so a panel that offers this button must list its flat preset
        // first. An empty list makes the click do nothing.
        connect(m_reset, &QPushButton::clicked, this, [this] {
            if (!m_config.presets.isEmpty())
                m_config.apply(m_store, 0);
        });
        header->addWidget(m_reset);
    }

    m_grid = new PresetGrid(
        m_config.presets, accent, [this](int i) { m_config.apply(m_store, i); }, m_content);
    m_grid->setObjectName(QStringLiteral("grid"));

    m_content->installEventFilter(this);
    connect(&m_store, &StationFXStore::settingsChanged, this, &SoundPanel::refresh);
    // buildFaders() ends in place(), which measures the header and the grid, and refresh() uses
    // the row and the faders. Both therefore come after the rest, in this order.
    buildFaders();
    refresh();
}

// Gives the first fader with exactly this label, or null when there is none, so callers must check
// the result.
VFader* SoundPanel::fader(const QString& label) const
{
    for (VFader* f : m_faders)
        if (f->config().label == label)
            return f;
    return nullptr;
}

QSize SoundPanel::contentSize() const
{
    return m_content->size();
}

bool SoundPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_content && event->type() == QEvent::Resize) {
        // The faders must be fitted first, because place() centres the row by the size it then
        // asks for. The event still goes on to the content afterwards.
        m_row->fit(static_cast<QResizeEvent*>(event)->size());
        place();
    }
    return QWidget::eventFilter(watched, event);
}

void SoundPanel::place()
{
    // A column pinned to the top: header, grid, then the faders centred across the width
    // (running past both edges alike when they need more room than there is).
    const int w = m_content->width();
    int y = 0;
    const int headerHeight = m_header->sizeHint().height();
    m_header->setGeometry(0, y, w, headerHeight);
    y += headerHeight + kRowGap;
    const int gridHeight = m_grid->heightForWidth(w);
    m_grid->setGeometry(0, y, w, gridHeight);
    y += gridHeight + kRowGap;
    const QSize row = m_row->sizeHint();
    // A row of 340 in a width of 300 starts at −20 and so loses 20 on either side.
    m_row->setGeometry((w - row.width()) / 2, y, row.width(), row.height());
}

qreal SoundPanel::currentFaderWidth() const
{
    return m_row->faderSize().width;
}

qreal SoundPanel::currentFaderHeight() const
{
    return m_row->faderSize().height;
}

void SoundPanel::buildFaders()
{
    // The row calls this with the room it is given. The number of faders is captured by value,
    // since it does not change after construction.
    m_row = new FaderRow(
        [count = int(m_config.faders.size())](QSize room) {
            return FaderRow::Size{faderWidth(room.width(), count), faderHeight(room.height())};
        },
        m_content);
    m_row->setObjectName(QStringLiteral("faderRow"));
    // The floor, until the panel is given its room.
    m_row->fit(QSize(0, 0));
    // Read after the fit above, so each fader is created at the row's present size, and later fits
    // can only enlarge it from that floor.
    const auto [width, height] = m_row->faderSize();
    QHBoxLayout* row = m_row->row();
    row->setSpacing(kFaderGap);
    const SkinPalette& skin = Rack::current();
    for (const Fader& f : m_config.faders) {
        VFader::Config c;
        c.label = f.label;
        c.range = f.range;
        c.unit = f.unit;
        c.decimals = f.decimals;
        c.percent = f.percent;
        c.accent = skin.*f.accent;
        c.height = height;
        c.taper = FaderTaper::Kind::linear;
        c.resetValue = f.reset;
        c.faderWidth = width;
        c.showLabel = true;
        // Each callback copies its function and goes through the store's current settings, so
        // moving one fader starts from what the others have already set and does not bring back
        // old values.
        auto* fader = new VFader(
            c, [this, read = f.read] { return read(m_store.settings()); },
            [this, write = f.write](float v) { m_store.setSettings(write(m_store.settings(), v)); });
        row->addWidget(fader, 0, Qt::AlignTop);
        m_faders.push_back(fader);
    }
    // An effect that is switched off has its faders disabled from the start; refresh() repeats
    // this after each change.
    m_row->setEnabled(m_store.settings().*m_config.on);
    place();
}

// Brings every control into line with the store. It only reads settings, so it may run at any time
// after construction without causing another change itself.
void SoundPanel::refresh()
{
    const StationFXSettings& s = m_store.settings();
    const bool on = s.*m_config.on;
    m_key->setOn(on);
    m_key->setText(on ? m_config.keyOn : m_config.keyOff);
    // Screen readers hear the same on or off wording that the key shows.
    m_key->setAccessibleName(m_key->text());
    m_presetLabel->setText(QStringLiteral("Preset: ") + s.*m_config.preset);
    // Tiles match by exact name, so a preset name that is not in the grid, as after a fader has
    // moved it to a custom one, leaves them all unlit.
    m_grid->setSelected(s.*m_config.preset);
    m_row->setEnabled(on);
    // The faders take their values through their read callbacks, so a newly applied preset moves
    // them here.
    for (VFader* f : m_faders)
        f->refresh();
    // The header's natural height may change with its texts.
    if (m_content->width() > 0)
        place();
}

} // namespace quorvane
