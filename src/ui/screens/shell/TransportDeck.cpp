/*
 * Turns one deck's playback state, its mixer channel and the Auto DJ queue into a single
 * DeckDisplay and hands that to the headline, meter, progress line and screen. Signals from the
 * three stores all arrive in follow(), which rebuilds the whole display through the static
 * display() instead of patching parts of it. The outline works the other way round: it reads
 * shown() and targeted() back from the deck while painting, so the deck has to ask for its repaint
 * when either answer changes. Drops leave through the Auto DJ, and badge clicks change the mixer.
 */
#include "ui/screens/shell/TransportDeck.h"

#include "playout/DeckState.h"
#include "scheduling/AutoDJ.h"
#include "ui/screens/shell/DeckHeadline.h"
#include "ui/screens/shell/ThinProgress.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackScreen.h"
#include "ui/toolkit/VUMeter.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvane {

namespace {

// A linear gain of 0.001 is 20·log10(0.001) = −60 dB; a channel below it counts as silent.
constexpr float kSilentGain = 0.001f;
// Sits just above −60 dB, so a gain that rounding leaves a hair over −60 still counts as the
// bottom.
constexpr float kFaderBottomDB = -59.9f;
constexpr double kShortRemaining = 15;

/// The outline around the deck's screen, over everything and letting every click through.
class DeckOutline : public QWidget {
public:
    DeckOutline(TransportDeck* deck) : QWidget(deck), m_deck(deck)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const SkinPalette& skin = Rack::current();
        QColor color;
        qreal width = 1;
        // A drag hovering over the deck wins over its being on air, so an on-air deck turns from
        // red to green while it is the target.
        if (m_deck->targeted()) {
            color = skin.green;
            width = 2;
        } else if (m_deck->shown().onAir) {
            color = skin.red;
            color.setAlphaF(0.55);
        } else {
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(color, width));
        painter.setBrush(Qt::NoBrush);
        // The pen straddles its path, so the rectangle moves in by half the pen's width: 1 for the
        // green outline, 0.5 for the red. Otherwise the outer half would be clipped at the
        // widget's edge.
        const qreal in = width / 2;
        painter.drawRoundedRect(QRectF(rect()).adjusted(in, in, -in, -in), 6, 6);
    }

private:
    TransportDeck* m_deck;
};

} // namespace

// Index 0 takes mixer channel A and any other index channel B. The deck state, mixer and Auto DJ
// are kept as references, so they must outlive this widget.
TransportDeck::TransportDeck(const QString& name, int index, const DeckState& deck, MixerState& mixer,
                             AutoDJ& dj, QWidget* parent)
    : QWidget(parent), m_channel(index == 0 ? MixerChannel::deckA : MixerChannel::deckB), m_deck(deck),
      m_mixer(mixer), m_dj(dj)
{
    setObjectName(QStringLiteral("deck") + name);
    setAcceptDrops(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    m_screen = new RackScreen(Rack::current().cyan, this);
    frame->addWidget(m_screen);

    auto* rows = new QWidget;
    auto* stack = new QVBoxLayout(rows);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);
    m_headline = new DeckHeadline(name, rows);
    m_headline->setObjectName(QStringLiteral("headline"));
    m_meter = new VUMeter(24, rows);
    m_meter->setFixedHeight(8);
    m_progress = new ThinProgress(rows);
    stack->addWidget(m_headline);
    stack->addWidget(m_meter);
    stack->addWidget(m_progress);
    m_screen->setContent(rows);
    // Left out of the layout because it has to cover the screen, not sit below it; resizeEvent()
    // gives it its geometry.
    m_outline = new DeckOutline(this);

    connect(m_headline, &DeckHeadline::badgeClicked, this, [this] { recoverChannel(m_mixer, m_channel); });
    connect(&deck, &DeckState::changed, this, &TransportDeck::follow);
    connect(&mixer, &MixerState::gainsChanged, this, &TransportDeck::follow);
    connect(&mixer, &MixerState::mutedChanged, this, &TransportDeck::follow);
    connect(&mixer, &MixerState::levelsChanged, this, &TransportDeck::follow);
    connect(&dj, &AutoDJ::queueChanged, this, &TransportDeck::follow);
    // Fills in the first display. It must come after the child widgets are created, since follow()
    // uses them without checking.
    follow();
}

// Works only from its arguments, so the same state gives the same display. The status cases are
// tried in order: playing but silent, on air, playing off air, then idle.
DeckDisplay TransportDeck::display(const DeckState& deck, const MixerState& mixer, MixerChannel channel,
                                   const std::vector<QueueItem>& queue, const SkinPalette& skin)
{
    DeckDisplay d;
    d.playing = deck.isPlaying();
    d.onAir = d.playing && deck.isOnAir();
    d.silent = mixer.linear(channel) < kSilentGain;
    // The queue's head matters only to an idle deck; while the deck plays, next stays null even if
    // tracks are waiting.
    const QueueItem* next = !d.playing && !queue.empty() ? &queue.front() : nullptr;

    // Tested before the on-air case, so an on-air deck that nobody can hear shows MUTED or FADER
    // DOWN and not ON AIR.
    if (d.playing && d.silent) {
        d.status = mixer.isMuted(channel) ? QStringLiteral("MUTED") : QStringLiteral("FADER DOWN");
        d.statusColor = skin.red;
    } else if (d.onAir) {
        d.status = QStringLiteral("ON AIR");
        d.statusColor = skin.red;
    } else if (d.playing) {
        d.status = QStringLiteral("OUT");
        d.statusColor = skin.amber;
    } else {
        d.status = next ? QStringLiteral("CUED") : QStringLiteral("EMPTY");
        d.statusColor = skin.cyan;
    }

    double remaining = 0;
    if (d.playing) {
        d.title = deck.track() ? deck.track()->title : QStringLiteral("—");
        d.artist = deck.track() ? deck.track()->artist : QString();
        d.titleColor = d.onAir ? skin.amber : skin.cyan;
        // Elapsed time may run slightly past the length; 180.2 of 180 gives 0 left, not −0.2.
        remaining = std::max(0.0, deck.length() - deck.elapsed());
    } else if (next) {
        d.title = next->track.title;
        d.artist = next->track.artist;
        d.titleColor = skin.cyan;
        remaining = playingLength(next->track);
    } else {
        d.title = QStringLiteral("— DROP A TRACK HERE —");
        d.titleColor = skin.textDim;
    }
    const double elapsed = d.playing ? deck.elapsed() : 0;
    d.time = formatTime(elapsed) + QStringLiteral(" / \u2212") + formatTime(remaining);
    // Only a playing deck turns red near its end. A cued track that lasts 10 in all keeps the
    // normal colour.
    d.timeColor = d.playing && remaining < kShortRemaining ? skin.red : skin.textPrimary;
    d.level = d.playing ? mixer.levels()[size_t(channel)] : 0;
    d.progressValue = elapsed;
    // Never below 1, so the progress line is not given a zero total; an idle deck shows 0 of 1.
    d.progressTotal = std::max(1.0, d.playing ? deck.length() : 1.0);
    return d;
}

// Both repairs may be needed, so the second test does not depend on the first. A silent channel
// muted with its fader at −20 dB is only unmuted and keeps its −20; one that is also at −60 dB
// goes to 0 dB as well.
void TransportDeck::recoverChannel(MixerState& mixer, MixerChannel channel)
{
    if (mixer.linear(channel) >= kSilentGain)
        return;
    // The mixer call is a toggle, so without this test it would mute a channel whose only trouble
    // is its fader.
    if (mixer.isMuted(channel))
        mixer.toggleMute(channel);
    if (mixer.gainDB(channel) <= kFaderBottomDB)
        mixer.setGain(channel, 0);
}

void TransportDeck::follow()
{
    const SkinPalette& skin = Rack::current();
    // Must be read before m_shown is replaced, or the comparison at the end would find no change.
    const bool wasOnAir = m_shown.onAir;
    m_shown = display(m_deck, m_mixer, m_channel, m_dj.queue(), skin);
    m_headline->show(m_shown);
    m_meter->setLevel(m_shown.level);
    m_progress->setProgress(m_shown.progressValue, m_shown.progressTotal);
    m_screen->setAccent(m_shown.onAir ? skin.amber : skin.cyan);
    setToolTip(m_shown.onAir ? QStringLiteral("Drop a track here to play it now")
                             : QStringLiteral("Drop a track here to play it next"));
    // Level changes come through here too, so the outline is repainted only when its on-air state
    // has changed.
    if (wasOnAir != m_shown.onAir)
        m_outline->update();
}

void TransportDeck::setTargeted(bool on)
{
    if (on == m_targeted)
        return;
    m_targeted = on;
    m_outline->update();
}

// A drag without text is left unaccepted, so Qt sends no drop for it and the outline stays as it
// was.
void TransportDeck::dragEnterEvent(QDragEnterEvent* event)
{
    if (!event->mimeData()->hasText())
        return;
    event->acceptProposedAction();
    setTargeted(true);
}

void TransportDeck::dragLeaveEvent(QDragLeaveEvent*)
{
    setTargeted(false);
}

// Qt sends no leave event after a drop, so the target mark is cleared here, before the text is
// checked. Whether to play at once is read from the deck at the moment of the drop.
void TransportDeck::dropEvent(QDropEvent* event)
{
    setTargeted(false);
    if (!event->mimeData()->hasText())
        return;
    event->acceptProposedAction();
    // The Auto DJ parses the payload strictly; nothing else is done with dropped text.
    m_dj.dropOnDeck({event->mimeData()->text()}, m_deck.isPlaying() && m_deck.isOnAir());
}

// The outline follows the deck's full size and is raised above the screen, which would otherwise
// cover it.
void TransportDeck::resizeEvent(QResizeEvent*)
{
    m_outline->setGeometry(rect());
    m_outline->raise();
}

} // namespace quorvane
