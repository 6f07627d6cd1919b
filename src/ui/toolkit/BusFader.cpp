/*
 * Ties a general fader to one channel of the mixer state. busConfig() settles the scale and look
 * before the base class is built, and two callbacks read and write the channel's gain. Gain and
 * mute signals repaint the whole widget, while level signals repaint the meter. The callbacks hold
 * the mixer by reference, so it must outlive the fader.
 */
#include "ui/toolkit/BusFader.h"

#include "ui/toolkit/Rack.h"

namespace quorvane {

namespace {

VFader::Config busConfig(MixerChannel channel, qreal height, qreal faderWidth, bool showLabel)
{
    VFader::Config c;
    c.label = BusFader::caption(channel);
    c.range = {MixerState::kMinDB, MixerState::kMaxDB};
    c.unit = QStringLiteral("dB");
    c.decimals = 1;
    c.taper = FaderTaper::Kind::decibel;
    c.accent = channel == MixerChannel::master ? Rack::current().red : Rack::current().green;
    c.height = height;
    c.faderWidth = faderWidth;
    c.showLabel = showLabel;
    c.resetValue = 0;
    return c;
}

} // namespace

QString BusFader::caption(MixerChannel channel)
{
    switch (channel) {
    case MixerChannel::deckA:
        return QStringLiteral("DECK A");
    case MixerChannel::deckB:
        return QStringLiteral("DECK B");
    case MixerChannel::carts:
        return QStringLiteral("CARTS");
    case MixerChannel::mic:
        return QStringLiteral("MIC");
    case MixerChannel::master:
        return QStringLiteral("MASTER");
    }
    return {};
}

BusFader::BusFader(MixerState& mixer, MixerChannel channel, qreal height, qreal faderWidth, bool showLabel,
                   QWidget* parent)
    : VFader(
          busConfig(channel, height, faderWidth, showLabel),
          [&mixer, channel] { return mixer.gainDB(channel); },
          [&mixer, channel](float dB) { mixer.setGain(channel, dB); }, parent)
{
    // The enumerator's number is the index into levels(), so the order of the two must agree.
    setMeter([&mixer, channel] { return mixer.levels()[int(channel)]; });
    // QWidget::update has several overloads, and qOverload picks the one without arguments.
    for (auto signal : {&MixerState::gainsChanged, &MixerState::mutedChanged})
        connect(&mixer, signal, this, qOverload<>(&QWidget::update));
    // Meters publish many times a second: repaint the meter alone, and only when this
    // channel's level moved.
    connect(&mixer, &MixerState::levelsChanged, this, [this, &mixer, channel] {
        const float level = mixer.levels()[int(channel)];
        // The stored level starts at -1, so a first level of 0 still counts as a change.
        if (level == m_shownLevel)
            return;
        m_shownLevel = level;
        update(meterRect().toAlignedRect().adjusted(-1, -1, 1, 1));
    });
}

} // namespace quorvane
