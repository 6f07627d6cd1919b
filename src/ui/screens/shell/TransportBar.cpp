/*
 * Builds the master transport row and keeps it in step with the engine, the microphone and the
 * storage state. Clicks go out as requests to the Auto DJ or the control surface, and no handler
 * changes a key's look itself. The look changes when the engine or microphone signals, through
 * followEngine() and followMic(), so it also follows changes made elsewhere. showStatus() picks
 * the one message to show, and placeStatus() positions it by hand over the panel's bottom edge.
 */
#include "ui/screens/shell/TransportBar.h"

#include "control/ControlSurface.h"
#include "core/StorageStatus.h"

#include "playout/NowPlayingCenter.h"
#include "playout/PlayoutEngine.h"
#include "scheduling/AutoDJ.h"
#include "voice/LiveMic.h"
#include "ui/screens/shell/CartLine.h"
#include "ui/screens/shell/ClockLine.h"
#include "ui/screens/shell/KeyTray.h"
#include "ui/screens/shell/MasterMeterView.h"
#include "ui/screens/shell/ModeSwitch.h"
#include "ui/screens/shell/TransportDeck.h"
#include "ui/screens/shell/TransportKey.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackEnvironment.h"
#include "ui/toolkit/RackFonts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QShortcut>
#include <QVBoxLayout>

namespace quorvane {

namespace {
constexpr int kStatusSideInset = 14;
constexpr int kStatusBottomInset = 3;
constexpr int kStatusClearance = 5;
constexpr int kControlWidth = 300;
constexpr int kMeterWidth = 250;
// Text for the tooltip only. The shortcut itself is built from key codes in the constructor, so
// the two must be changed together.
const QString kMicKeyName = QStringLiteral("Ctrl+Shift+M");
} // namespace

TransportBar::TransportBar(const StationStores& stores, QWidget* parent)
    : RackPanel(QStringLiteral("Master Transport"), Rack::current().amber, true, 10, parent), m_stores(stores)
{
    setObjectName(QStringLiteral("TransportBar"));
    // Across the whole window, at its content's height.
    RackEnvironment::setPanelWide(this, true);

    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    // The status line lies over the panel's bottom edge; this keeps the keys clear of it.
    row->setContentsMargins(0, 0, 0, kStatusClearance);
    row->setSpacing(12);
    row->addWidget(buildControls(), 0, Qt::AlignVCenter);
    const PlayoutEngine& engine = m_stores.engine;
    for (int i = 0; i < 2; ++i) {
        m_decks[i] = new TransportDeck(i == 0 ? QStringLiteral("A") : QStringLiteral("B"), i,
                                       engine.deckState(i), m_stores.mixer, m_stores.dj, content);
        // Both decks have stretch 1 beside two fixed columns, so they share the remaining width.
        // In a 1200-point row that is 1200 - 300 - 250 - 3 × 12 = 614, or 307 each.
        row->addWidget(m_decks[i], 1, Qt::AlignVCenter);
    }
    row->addWidget(buildMeterColumn(), 0, Qt::AlignVCenter);
    setContent(content);

    // A child of the bar itself and in no layout, so a message coming or going does not move the
    // keys.
    m_statusLine = new QLabel(this);
    m_statusLine->setObjectName(QStringLiteral("statusLine"));
    m_statusLine->setFont(RackFonts::label(9, QFont::Bold));

    // A window shortcut: it works on every tab while the window is in front.
    m_micShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M), this);
    m_micShortcut->setContext(Qt::WindowShortcut);
    connect(m_micShortcut, &QShortcut::activated, this, &TransportBar::toggleMic);

    // Three sources feed one slot because the line shows a choice among them, and a change in one
    // can uncover or hide another.
    connect(&engine, &PlayoutEngine::statusChanged, this, &TransportBar::showStatus);
    connect(&engine, &PlayoutEngine::deadAirChanged, this, &TransportBar::showStatus);
    connect(&m_stores.storage, &StorageStatus::problemChanged, this, &TransportBar::showStatus);
    connect(&engine, &PlayoutEngine::isPlayingChanged, this, &TransportBar::followEngine);
    connect(&engine, &PlayoutEngine::modeChanged, this, &TransportBar::followEngine);
    connect(&m_stores.liveMic, &LiveMic::changed, this, &TransportBar::followMic);
    // The signals report only later changes, so each part is brought up to date once here. This
    // has to come last, as the three functions use widgets created above.
    showStatus();
    followEngine();
    followMic();
}

// The returned column has no parent yet; adding it to the row makes it a child of the content
// widget. It must run before followEngine() and followMic(), which use the switch and keys it
// creates.
QWidget* TransportBar::buildControls()
{
    const SkinPalette& skin = Rack::current();
    auto* column = new QWidget;
    column->setFixedWidth(kControlWidth);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(7);

    m_mode = new ModeSwitch(m_stores.engine.mode(), column);
    m_mode->setObjectName(QStringLiteral("modeSwitch"));
    // The switch never writes the engine's mode itself: the Auto DJ does, also when the
    // cell already selected is clicked again (AUTO then refills and starts an idle engine).
    connect(m_mode, &ModeSwitch::modeChosen, this, [this](PlayoutEngine::Mode mode) {
        m_stores.dj.setAuto(mode == PlayoutEngine::Mode::automatic);
    });
    stack->addWidget(m_mode);

    auto* keys = new KeyTray(column);
    m_mic = new TransportKey(QStringLiteral("MIC OFF"), RackGlyph::Kind::micSlash, skin.red, keys);
    m_stop = new TransportKey(QStringLiteral("STOP"), RackGlyph::Kind::stop, skin.red, keys);
    m_play = new TransportKey(QStringLiteral("PLAY"), RackGlyph::Kind::play, skin.green, keys);
    m_mic->setObjectName(QStringLiteral("micKey"));
    m_stop->setObjectName(QStringLiteral("stopKey"));
    m_play->setObjectName(QStringLiteral("playKey"));
    m_stop->setToolTip(QStringLiteral("Stop playback (fades out)"));
    for (TransportKey* key : {m_mic, m_stop, m_play})
        keys->addKey(key);
    connect(m_mic, &QAbstractButton::clicked, this, &TransportBar::toggleMic);
    connect(m_stop, &QAbstractButton::clicked, this, &TransportBar::stop);
    // PLAY and NEXT are the same key with the same action. followEngine() changes only its face,
    // so no test of the playing state is needed here.
    connect(m_play, &QAbstractButton::clicked, this, [this] { m_stores.dj.playNext(); });
    stack->addWidget(keys);
    return column;
}

// Stacks the meter, clock line and cart line at a fixed width, so changing text in them cannot
// alter the width of the decks. Like the control column, it gets its parent from the row.
QWidget* TransportBar::buildMeterColumn()
{
    auto* column = new QWidget;
    column->setFixedWidth(kMeterWidth);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);
    m_meter = new MasterMeterView(m_stores.masterMeter, column);
    m_clock = new ClockLine(m_stores.clocks, column);
    m_clock->setObjectName(QStringLiteral("clockLine"));
    m_cart = new CartLine(m_stores.nowPlaying, column);
    m_cart->setObjectName(QStringLiteral("cartLine"));
    stack->addWidget(m_meter);
    stack->addWidget(m_clock);
    stack->addWidget(m_cart);
    return column;
}

void TransportBar::stop()
{
    // The same operation as the control surface's STOP key.
    if (m_stores.engine.isPlaying())
        m_stores.controls.perform(QStringLiteral("stop"));
}

// Serves both the MIC key and the keyboard shortcut. The key's face stays as it is until LiveMic
// reports a change and followMic() runs.
void TransportBar::toggleMic()
{
    m_stores.controls.perform(QStringLiteral("mic"));
}

void TransportBar::followEngine()
{
    const PlayoutEngine& engine = m_stores.engine;
    const bool playing = engine.isPlaying();
    // This is what moves the lit cell after a click on the switch. setMode() emits nothing, so the
    // update does not come back as a new request.
    m_mode->setMode(engine.mode());
    // STOP is enabled only while something plays, which matches the check in stop().
    m_stop->setEnabled(playing);
    m_play->setTitle(playing ? QStringLiteral("NEXT") : QStringLiteral("PLAY"));
    m_play->setIcon(playing ? RackGlyph::Kind::forward : RackGlyph::Kind::play);
    m_play->setLit(playing);
    m_play->setToolTip(playing ? QStringLiteral("Skip to the next item")
                               : QStringLiteral("Start playing the queue"));
}

// Title, glyph, light, pulse and tooltip are all set from one reading of onAir(), so they cannot
// disagree. The tooltip names what a click would do next, not the present state.
void TransportBar::followMic()
{
    const bool onAir = m_stores.liveMic.onAir();
    m_mic->setTitle(onAir ? QStringLiteral("MIC ON") : QStringLiteral("MIC OFF"));
    m_mic->setIcon(onAir ? RackGlyph::Kind::mic : RackGlyph::Kind::micSlash);
    m_mic->setLit(onAir);
    m_mic->setPulsing(onAir);
    m_mic->setToolTip((onAir ? QStringLiteral("Take the microphone off air (%1)")
                             : QStringLiteral("Put the microphone on air (%1)"))
                          .arg(kMicKeyName));
}

void TransportBar::showStatus()
{
    const PlayoutEngine& engine = m_stores.engine;
    const SkinPalette& skin = Rack::current();
    const bool deadAir = engine.deadAir();
    // What the engine said last is news and goes first; a storage problem stands until it is
    // mended, so it shows whenever there is no news.
    const QString& news = engine.status();
    // True only when there is neither dead air nor news, and a problem is reported. Text and
    // colour both use this flag, so amber always goes with the storage message.
    const bool storage = !deadAir && news.isEmpty() && !m_stores.storage.problem().isEmpty();
    // Dead air outranks everything: with dead air, news and a storage problem all present, the
    // line reads "DEAD AIR" in red. Once it ends the news shows in the dim colour, and the storage
    // problem only when the news is empty.
    m_statusLine->setText(deadAir ? QStringLiteral("DEAD AIR") : storage ? m_stores.storage.problem() : news);
    // The tooltip repeats the message, so a text too long for the line can still be read in full.
    m_statusLine->setToolTip(m_statusLine->text());
    QPalette colours = m_statusLine->palette();
    colours.setColor(QPalette::WindowText, deadAir ? skin.red : storage ? skin.amber : skin.textDim);
    m_statusLine->setPalette(colours);
    // An empty line is hidden, so it does not lie over the panel's bottom edge with nothing to
    // show.
    m_statusLine->setVisible(!m_statusLine->text().isEmpty());
    placeStatus();
}

void TransportBar::placeStatus()
{
    const int h = m_statusLine->sizeHint().height();
    m_statusLine->setGeometry(kStatusSideInset, height() - kStatusBottomInset - h,
                              width() - 2 * kStatusSideInset, h);
    // The line shares the area with the panel's content, so it is raised to stay on top.
    m_statusLine->raise();
}

void TransportBar::resizeEvent(QResizeEvent* event)
{
    RackPanel::resizeEvent(event);
    // No layout manages the status line, so it has to be placed again at every new size, after the
    // panel has handled its own resize.
    placeStatus();
}

} // namespace quorvane
