#include "ui/toolkit/StationMixerView.h"

#include "playout/MixerState.h"
#include "ui/toolkit/BusFader.h"
#include "ui/toolkit/CentredContent.h"
#include "ui/toolkit/FaderGroup.h"
#include "ui/toolkit/FaderRow.h"
#include "ui/toolkit/PlayoutFaders.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackPanel.h"
#include "ui/toolkit/VFader.h"
#include "voice/LiveMic.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>

namespace quorvane {

namespace {

/// A hairline between two groups, 4 points short of the row's top and bottom.
class Divider : public QWidget {
public:
    Divider() { setFixedWidth(1); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(0, 4, 1, height() - 8), Rack::current().hairline);
    }
};

} // namespace

qreal StationMixerView::faderWidth(qreal w)
{
    return std::max<qreal>(std::min<qreal>((w - 90) / 10 - 12, 70), 36);
}

qreal StationMixerView::faderHeight(qreal h)
{
    return std::max<qreal>(std::min<qreal>(h - 96, 420), 80);
}

StationMixerView::StationMixerView(MixerState& mixer, LiveMic& live, QWidget* parent)
    : QWidget(parent), m_mixer(mixer), m_liveMic(live)
{
    auto* panel = RackPanel::fillHost(this, QStringLiteral("Mixer \u00B7 Playout"), Rack::current().green);
    // The content takes exactly the room the panel gives it and lays the row out itself,
    // so the faders can shrink again: a layout would hold the room at the faders' size.
    m_content = new QWidget;
    m_content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    panel->setContent(m_content);
    m_content->installEventFilter(this);
    build();
    connect(&m_liveMic, &LiveMic::changed, this, &StationMixerView::followTalkover);
}

void StationMixerView::followTalkover()
{
    // VOICE CUT and RELEASE shape the talk-over: they rest while it is off.
    for (int i = 1; i < 3; ++i)
        m_live[i]->setEnabled(m_liveMic.talkover());
    m_live[0]->update(m_live[0]->meterRect().toAlignedRect());
}

bool StationMixerView::eventFilter(QObject* watched, QEvent* event)
{
    // The faders take their size from the room the panel gives its content.
    if (watched == m_content && event->type() == QEvent::Resize) {
        m_row->fit(static_cast<QResizeEvent*>(event)->size());
        centreAtLeastHint(m_row);
    }
    return QWidget::eventFilter(watched, event);
}

qreal StationMixerView::currentFaderWidth() const
{
    return m_row->faderSize().width;
}

qreal StationMixerView::currentFaderHeight() const
{
    return m_row->faderSize().height;
}

void StationMixerView::build()
{
    m_row = new FaderRow(
        [](QSize room) {
            return FaderRow::Size{faderWidth(room.width()), faderHeight(room.height())};
        },
        m_content);
    // The floor, until the panel is given its room.
    m_row->fit(QSize(0, 0));
    // Named values, not a structured binding: the fader makers below capture them.
    const qreal width = m_row->faderSize().width;
    const qreal height = m_row->faderSize().height;
    QHBoxLayout* row = m_row->row();
    row->setContentsMargins(0, 6, 0, 6);
    row->setSpacing(8);

    const SkinPalette& palette = Rack::current();
    auto* live = new FaderGroup(QStringLiteral("LIVE MIC"));
    const auto liveFader = [&](const char* label, FaderRange range, const char* unit, float reset,
                               QColor accent) {
        VFader::Config c;
        c.label = QString::fromLatin1(label);
        c.range = range;
        c.unit = QString::fromLatin1(unit);
        c.decimals = 1;
        c.accent = accent;
        c.height = height;
        c.resetValue = reset;
        c.faderWidth = width;
        return c;
    };
    LiveMic& mic = m_liveMic;
    m_live[0] = new VFader(
        liveFader("MIC GAIN", {-12, 18}, "dB", 0, palette.red), [&mic] { return mic.gainDB(); },
        [&mic](float dB) { mic.setGainDB(dB); });
    m_live[0]->setMeter([&mic] { return mic.level(); });
    m_live[1] = new VFader(
        liveFader("VOICE CUT", {0, 24}, "dB", 12, palette.cyan), [&mic] { return mic.voiceBandCutDB(); },
        [&mic](float dB) { mic.setVoiceBandCutDB(dB); });
    m_live[2] = new VFader(
        liveFader("RELEASE", {0.2f, 2.0f}, "s", 0.5f, palette.cyan),
        [&mic] { return float(mic.releaseSeconds()); },
        [&mic](float s) { mic.setReleaseSeconds(double(s)); });
    for (VFader* fader : m_live)
        live->addFader(fader);
    followTalkover();

    auto* bus = new FaderGroup(QStringLiteral("BUS"));
    for (MixerChannel channel : {MixerChannel::carts, MixerChannel::master})
        bus->addFader(new BusFader(m_mixer, channel, height, width, true));
    auto* playout = new FaderGroup(QStringLiteral("PLAYOUT"));
    playout->addFader(new PlayoutFaders(m_mixer, height, width));

    row->addStretch(1);
    row->addWidget(live, 0, Qt::AlignTop);
    row->addStretch(1);
    row->addWidget(new Divider);
    row->addStretch(1);
    row->addWidget(bus, 0, Qt::AlignTop);
    row->addStretch(1);
    row->addWidget(new Divider);
    row->addStretch(1);
    row->addWidget(playout, 0, Qt::AlignTop);
    row->addStretch(1);
    centreAtLeastHint(m_row);
}

} // namespace quorvane
