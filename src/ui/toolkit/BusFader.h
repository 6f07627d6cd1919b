#pragma once

#include "playout/MixerState.h"
#include "ui/toolkit/VFader.h"

namespace quorvane {

/// A decibel fader on one channel of the station mixer: −60…0 dB with the channel's meter,
/// double-click for unity gain; a move calls MixerState::setGain, which stores the gain and
/// makes the engine apply it. It redraws whenever the mixer publishes.
class BusFader : public VFader {
    Q_OBJECT
public:
    BusFader(MixerState& mixer, MixerChannel channel, qreal height, qreal faderWidth, bool showLabel,
             QWidget* parent = nullptr);

    /// The channel's caption: "DECK A", "DECK B", "CARTS", "MIC", "MASTER".
    static QString caption(MixerChannel channel);

private:
    float m_shownLevel = -1;
};

} // namespace quorvane
