/*
 * Shows the live microphone's controls: the on-air key, three switches, four strips with faders
 * and a status line. The state lives in LiveMic, MixerState and HeadphoneOut, held by reference,
 * so these must outlive the panel. Clicks write to the first two, and change signals from all
 * three run refresh(), which copies the state back to the widgets. build() makes the widgets once
 * at their smallest size; from then on a resize of the scroll viewport drives the sizes through
 * eventFilter().
 */
#include "ui/toolkit/LiveMixerPanel.h"

#include "playout/MixerState.h"
#include "ui/toolkit/BusFader.h"
#include "ui/toolkit/CentredContent.h"
#include "ui/toolkit/ChannelStrip.h"
#include "ui/toolkit/DAWButton.h"
#include "ui/toolkit/FaderRow.h"
#include "ui/toolkit/LED.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackFonts.h"
#include "ui/toolkit/RackGlow.h"
#include "ui/toolkit/RackPanel.h"
#include "ui/toolkit/VFader.h"
#include "ui/toolkit/VerticalScroll.h"
#include "voice/HeadphoneOut.h"
#include "voice/LiveMic.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quorvane {

namespace {

/// The wide key that puts the microphone on air: a lamp, the state in words and, on the
/// low-latency path, a badge saying so. Red while on air.
class MicButton : public QAbstractButton {
public:
    MicButton(LiveMic& live, qreal width) : m_live(live)
    {
        setWidth(width);
        setToolTip(QStringLiteral("Mic on/off (Ctrl+Shift+M)"));
        setCursor(Qt::PointingHandCursor);
        // Created as pulsing, the lamp breathes whenever it is on. It ignores the mouse, so a
        // click on it reaches the key.
        m_led = new LED(false, Rack::current().red, 9, true, this);
        refresh();
    }

    void setWidth(qreal width) { setFixedSize(int(std::round(width)), 32); }
    bool onAir() const { return m_live.onAir(); }
    bool badge() const { return m_live.onAir() && m_live.lowLatency(); }

    void refresh()
    {
        const SkinPalette& p = Rack::current();
        m_led->setOn(onAir());
        // The key's face turns red on air, where a red lamp would not show.
        m_led->setColor(onAir() ? QColor(Qt::white) : p.red);
        // Painted, the words reach assistive technology only through the name.
        setAccessibleName(title());
        // The words and the badge change the row's width, so the lamp has to move with them.
        placeLed();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const SkinPalette& p = Rack::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in, the outline of width 1 falls wholly inside the widget.
        const QRectF face = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(face, 6, 6);
        // Painted before the face, which then covers the inner part of the glow.
        if (onAir() && p.glow) {
            QColor shadow = p.red;
            shadow.setAlphaF(0.6);
            RackGlow::paint(painter, shape, shadow, 8);
        }
        painter.fillPath(shape, onAir() ? p.red : p.steel2);
        QColor edge = onAir() ? QColor(255, 255, 255, 77) : p.hairline;
        painter.setPen(QPen(edge, 1));
        painter.drawPath(shape);

        painter.setPen(onAir() ? QColor(Qt::white) : p.textPrimary);
        const QFont font = RackFonts::label(13, QFont::Black);
        painter.setFont(font);
        const QString text = title();
        const qreal textWidth = QFontMetricsF(font).horizontalAdvance(text);
        const Row row = layoutRow(textWidth);
        // The spare unit of width keeps rounding from clipping the last letter.
        painter.drawText(QRectF(row.textX, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft,
                         text);
        if (badge()) {
            const QFont small = RackFonts::label(7.5, QFont::Black);
            const QRectF box(row.badgeX, (height() - row.badgeHeight) / 2, row.badgeWidth, row.badgeHeight);
            QPainterPath pill;
            pill.addRoundedRect(box, 3, 3);
            painter.fillPath(pill, QColor(0, 0, 0, 64));
            painter.setFont(small);
            painter.drawText(box, Qt::AlignCenter, QStringLiteral("LOW LATENCY"));
        }
    }

    void resizeEvent(QResizeEvent*) override { placeLed(); }

private:
    struct Row {
        qreal ledX, textX, badgeX, badgeWidth, badgeHeight;
    };
    QString title() const { return onAir() ? QStringLiteral("MIC ON AIR") : QStringLiteral("MIC OFF"); }
    /// The lamp, the words and the badge in a row, 8 points apart, centred.
    Row layoutRow(qreal textWidth) const
    {
        // Painting and placeLed() both use this, so the lamp and the words stay aligned. With a
        // lamp of 19, words of 60 and no badge, a key 226 wide gives a total of 87, the lamp at
        // 69.5 and the words at 96.5. badgeX is filled in even when badge() is false.
        const QFontMetricsF small(RackFonts::label(7.5, QFont::Black));
        const qreal badgeWidth = small.horizontalAdvance(QStringLiteral("LOW LATENCY")) + 8;
        const qreal badgeHeight = small.height() + 3;
        const qreal ledWidth = m_led->sizeHint().width();
        const qreal total = ledWidth + 8 + textWidth + (badge() ? 8 + badgeWidth : 0);
        const qreal x = (width() - total) / 2;
        return {x, x + ledWidth + 8, x + ledWidth + 8 + textWidth + 8, badgeWidth, badgeHeight};
    }
    void placeLed()
    {
        const QFontMetricsF metrics(RackFonts::label(13, QFont::Black));
        const Row row = layoutRow(metrics.horizontalAdvance(title()));
        const QSize led = m_led->sizeHint();
        m_led->setGeometry(int(std::round(row.ledX)), (height() - led.height()) / 2, led.width(),
                           led.height());
    }

    LiveMic& m_live;
    LED* m_led = nullptr;
};

/// One line of text that shrinks to 70 % of its size before it is cut.
class StatusLine : public QWidget {
public:
    explicit StatusLine(qreal width) { setWidth(width); }
    void setWidth(qreal width) { setFixedSize(int(std::round(width)), 16); }
    void set(const QString& text, bool onAir)
    {
        m_text = text;
        m_onAir = onAir;
        setToolTip(text);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const SkinPalette& p = Rack::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        QFont font = RackFonts::label(8.5, QFont::DemiBold);
        const qreal natural = QFontMetricsF(font).horizontalAdvance(m_text);
        // In a width of 200, text of 250 is scaled by 0.8; text of 400 would need 0.5, stops at
        // 0.7 and is then elided, with the tooltip still holding it whole.
        if (natural > width() && natural > 0)
            font.setPointSizeF(font.pointSizeF() * std::max(0.7, width() / natural));
        painter.setFont(font);
        painter.setPen(m_onAir ? p.red : p.textDim);
        const QString shown = QFontMetricsF(font).elidedText(m_text, Qt::ElideRight, width());
        painter.drawText(rect(), Qt::AlignCenter, shown);
    }

private:
    QString m_text;
    bool m_onAir = false;
};

} // namespace

// Held to 52…92: a width of 400 gives 84, 272 or less gives 52, and 432 or more gives 92.
qreal LiveMixerPanel::stripWidth(qreal w)
{
    return std::max<qreal>(std::min<qreal>((w - 40) * 0.25 - 6, 92), 52);
}

// The strip less 18, at most 64: a strip of 84 gives 64, and the narrowest, 52, gives 34.
qreal LiveMixerPanel::stripFaderWidth(qreal w)
{
    return std::min<qreal>(stripWidth(w) - 18, 64);
}

// Held to 80…380: a height of 400 gives 250. A height of 0 gives the floor, 80, and the size rule
// in build() asks for the floor in that way.
qreal LiveMixerPanel::faderHeight(qreal h)
{
    return std::max<qreal>(std::min<qreal>(h - 150, 380), 80);
}

LiveMixerPanel::LiveMixerPanel(LiveMic& live, MixerState& mixer, HeadphoneOut& phones, QWidget* parent)
    : QWidget(parent), m_live(live), m_mixer(mixer), m_phones(phones)
{
    auto* panel = RackPanel::fillHost(this, QStringLiteral("Live Mixer"), Rack::current().red);
    // As in the station mixer: the content takes the room the panel gives it and lays out
    // its stack itself, so the strips can shrink again. Below the faders' floor the stack
    // keeps its size and scrolls in the panel: cut off, the mic key could not be pressed.
    m_content = new QWidget;
    m_scroll = verticalScroll(m_content);
    panel->setContent(m_scroll);
    // The viewport's resize tells how much room there is; the content's tells when the stack needs
    // centring again.
    m_scroll->viewport()->installEventFilter(this);
    m_content->installEventFilter(this);
    connect(&m_live, &LiveMic::changed, this, &LiveMixerPanel::refresh);
    connect(&m_phones, &HeadphoneOut::changed, this, &LiveMixerPanel::refresh);
    connect(&m_mixer, &MixerState::mutedChanged, this, &LiveMixerPanel::refresh);
    build();
}

QString LiveMixerPanel::monitorNote() const
{
    const HeadphoneOut::Mode& mode = m_phones.mode();
    const bool on = m_live.monitor();
    switch (mode.kind) {
    case HeadphoneOut::Mode::direct:
        return on ? QStringLiteral("MONITOR ON")
                  : QStringLiteral("MONITOR OFF \u00B7 voice off this computer's output");
    case HeadphoneOut::Mode::split:
        return on ? QStringLiteral("MONITOR \u2192 ") + mode.name
                  : QStringLiteral("MONITOR OFF \u00B7 stream still has your voice");
    case HeadphoneOut::Mode::airOnly:
        // Here the monitor switch makes no difference: the case leaves for the last line.
        break;
    }
    return QStringLiteral("Output is a virtual sink only \u2014 you hear the stream app, not this");
}

QString LiveMixerPanel::statusText() const
{
    // On air the status text from LiveMic is not shown; off air it takes the place of the monitor
    // note unless it is empty.
    if (m_live.onAir())
        return monitorNote() + QStringLiteral(" \u00B7 ") + m_live.inputName();
    return m_live.status().isEmpty() ? monitorNote() : m_live.status();
}

bool LiveMixerPanel::showsLowLatencyBadge() const
{
    // The cast holds because build() stores a MicButton here; m_status and StatusLine follow the
    // same pattern.
    return static_cast<MicButton*>(m_micButton)->badge();
}

bool LiveMixerPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Resize)
        return QWidget::eventFilter(watched, event);
    // The order matters: strip width and fader size shape the stack's size hint, which then
    // becomes the content's minimum. Once that minimum exceeds the viewport, the panel scrolls.
    if (watched == m_scroll->viewport()) {
        const QSize room = static_cast<QResizeEvent*>(event)->size();
        const qreal sw = stripWidth(room.width());
        // A resize that changes only the height, or stays beyond a width limit, leaves the strips
        // alone.
        if (sw != m_stripWidth)
            setStripWidth(sw);
        m_stripRow->fit(room);
        m_content->setMinimumSize(m_stack->sizeHint());
    } else if (watched == m_content) {
        centreAtLeastHint(m_stack);
    }
    return QWidget::eventFilter(watched, event);
}

void LiveMixerPanel::toggleTalkover()
{
    // Off air only the switch changes; going on air applies it.
    m_live.setTalkover(!m_live.talkover());
}

qreal LiveMixerPanel::currentFaderHeight() const
{
    return m_stripRow->faderSize().height;
}

void LiveMixerPanel::setStripWidth(qreal width)
{
    m_stripWidth = width;
    // Four strips and three gaps of 6: strips of 84 make 354. build() uses the same sum, and the
    // spacing it gives the row must agree with it.
    const qreal rowWidth = 4 * width + 18;
    static_cast<MicButton*>(m_micButton)->setWidth(rowWidth);
    for (ChannelStrip* strip : m_strips)
        strip->setStripWidth(width);
    static_cast<StatusLine*>(m_status)->setWidth(rowWidth);
    m_stripRow->relayout();
}

void LiveMixerPanel::build()
{
    // A width of 0 gives the narrowest strip, 52. The name is qualified because the local variable
    // hides the method.
    const qreal stripWidth = LiveMixerPanel::stripWidth(0);
    m_stripWidth = stripWidth;
    const qreal rowWidth = 4 * stripWidth + 18;
    const SkinPalette& p = Rack::current();

    m_stack = new QWidget(m_content);
    auto* stack = new QVBoxLayout(m_stack);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    stack->addStretch(1);

    auto* mic = new MicButton(m_live, rowWidth);
    // LiveMic is asked at the moment of the click, so the key toggles the real state and keeps
    // none of its own.
    connect(mic, &QAbstractButton::clicked, this, [this] {
        if (m_live.onAir())
            m_live.goOffAir(QStringLiteral("Mic is off air."));
        else
            m_live.goOnAir();
    });
    mic->setObjectName(QStringLiteral("micKey"));
    m_micButton = mic;
    stack->addWidget(mic, 0, Qt::AlignHCenter);

    auto* switches = new QHBoxLayout;
    switches->setSpacing(5);
    switches->addStretch(1);
    const struct {
        const char* title;
        const char* objectName;
        QColor color;
        const char* help;
    } keys[] = {
        {"MONITOR", "monitorSwitch", p.green,
         "Hear yourself (software monitoring). Turn off when a hardware mixer monitors you. The stream "
         "always "
         "keeps your voice."},
        {"TALK-OVER", "talkoverSwitch", p.cyan, "Music follows your voice: it drops while you talk"},
        {"VOICE FX", "voiceFXSwitch", p.amber,
         "Warm radio voice on the live mic (settings in the Studio tab)"},
    };
    // refresh() reaches the switches by index: 0 monitor, 1 talk-over, 2 voice effects. A new
    // order here must be followed there and in the connections below.
    for (int i = 0; i < 3; ++i) {
        m_switches[i] = new DAWButton(QString::fromLatin1(keys[i].title), false, keys[i].color);
        m_switches[i]->setObjectName(QString::fromLatin1(keys[i].objectName));
        m_switches[i]->setToolTip(QString::fromUtf8(keys[i].help));
        switches->addWidget(m_switches[i], 0, Qt::AlignVCenter);
    }
    switches->addStretch(1);
    connect(m_switches[0], &QAbstractButton::clicked, this, [this] { m_live.setMonitor(!m_live.monitor()); });
    connect(m_switches[1], &QAbstractButton::clicked, this, &LiveMixerPanel::toggleTalkover);
    // setUseFX applies the voice settings with the new switch, on air or not.
    connect(m_switches[2], &QAbstractButton::clicked, this, [this] { m_live.setUseFX(!m_live.useFX()); });
    stack->addLayout(switches);

    // With a height of 400 and an overhead of 220, faderHeight() allows 250 but only 180 is left,
    // so 180 wins; with a height of 250 only 30 is left and the floor of 80 holds. Inside this
    // lambda faderHeight is the static method; the local of that name is declared after it and
    // hides the method from there on.
    m_stripRow = new FaderRow([this](QSize room) {
        // The rule's 150 points of room around the faders are less than the strips, keys and
        // lines above and below take here: the faders give way, down to the rule's floor,
        // so the whole stack shows; below that the stack scrolls.
        return FaderRow::Size{
            stripFaderWidth(room.width()),
            std::max(std::min<qreal>(faderHeight(room.height()), room.height() - m_overhead),
                     faderHeight(0))};
    });
    // The floor, until the panel is given its room.
    m_stripRow->fit(QSize(0, 0));
    const auto [faderWidth, faderHeight] = m_stripRow->faderSize();
    QHBoxLayout* strips = m_stripRow->row();
    strips->setSpacing(6);
    strips->addStretch(1);
    const struct {
        const char* name;
        const char* objectName;
        QColor color;
        MixerChannel channel;
    } buses[] = {{"MIC", "micStrip", p.red, MixerChannel::mic},
                 {"DECK A", "deckAStrip", p.amber, MixerChannel::deckA},
                 {"DECK B", "deckBStrip", p.cyan, MixerChannel::deckB}};
    // The same order as channels[] in refresh(), which sets the mute keys by index.
    for (int i = 0; i < 3; ++i) {
        auto* fader = new BusFader(m_mixer, buses[i].channel, faderHeight, faderWidth, false);
        m_strips[i] = new ChannelStrip(QString::fromLatin1(buses[i].name), buses[i].color, stripWidth,
                                       QStringLiteral("M"), false, fader);
        m_strips[i]->setObjectName(QString::fromLatin1(buses[i].objectName));
        // A copy for the lambda: the local buses[] is gone by the time of a click.
        const MixerChannel channel = buses[i].channel;
        connect(m_strips[i]->muteButton(), &QAbstractButton::clicked, this,
                [this, channel] { m_mixer.toggleMute(channel); });
        strips->addWidget(m_strips[i], 0, Qt::AlignTop);
    }
    VFader::Config drop;
    drop.label = QStringLiteral("MUSIC DROP");
    drop.range = {0, 18};
    drop.unit = QStringLiteral("dB");
    drop.decimals = 1;
    drop.accent = p.violet;
    drop.height = faderHeight;
    drop.resetValue = 6;
    drop.faderWidth = faderWidth;
    drop.showLabel = false;
    // The fader gets and sets the depth through these two functions, so the value itself stays in
    // LiveMic.
    m_drop = new VFader(
        drop, [this] { return m_live.duckDepthDB(); }, [this](float dB) { m_live.setDuckDepthDB(dB); });
    m_drop->setObjectName(QStringLiteral("musicDropFader"));
    m_strips[3] = new ChannelStrip(QStringLiteral("MUSIC DROP"), p.violet, stripWidth, QStringLiteral("ON"),
                                   false, m_drop);
    m_strips[3]->setObjectName(QStringLiteral("musicDropStrip"));
    // This strip's key does not mute: it switches talk-over, as the TALK-OVER key does, and
    // refresh() gives both the same state.
    connect(m_strips[3]->muteButton(), &QAbstractButton::clicked, this, &LiveMixerPanel::toggleTalkover);
    strips->addWidget(m_strips[3], 0, Qt::AlignTop);
    strips->addStretch(1);
    stack->addWidget(m_stripRow);

    auto* status = new StatusLine(rowWidth);
    status->setObjectName(QStringLiteral("liveMicStatus"));
    m_status = status;
    stack->addWidget(status, 0, Qt::AlignHCenter);
    stack->addStretch(1);

    refresh();
    // The height of the stack without its faders, measured while they stand at their floor: a hint
    // of 300 with faders of 80 leaves 220. It is taken once, so a line that grows or is added
    // later is not counted.
    m_overhead = m_stack->sizeHint().height() - faderHeight;
    centreAtLeastHint(m_stack);
}

void LiveMixerPanel::refresh()
{
    // The signals are connected before build() makes the stack.
    if (!m_stack)
        return;
    static_cast<MicButton*>(m_micButton)->refresh();
    m_switches[0]->setOn(m_live.monitor());
    m_switches[1]->setOn(m_live.talkover());
    m_switches[2]->setOn(m_live.useFX());
    const MixerChannel channels[] = {MixerChannel::mic, MixerChannel::deckA, MixerChannel::deckB};
    for (int i = 0; i < 3; ++i)
        m_strips[i]->muteButton()->setOn(m_mixer.isMuted(channels[i]));
    m_strips[3]->muteButton()->setOn(m_live.talkover());
    // The drop fader can be moved only while talk-over is on.
    m_drop->setEnabled(m_live.talkover());
    // The depth may have been changed from elsewhere, so the fader is repainted as well.
    m_drop->update();
    static_cast<StatusLine*>(m_status)->set(statusText(), m_live.onAir());
}

} // namespace quorvane
