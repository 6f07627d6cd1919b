#pragma once

#include <QWidget>

namespace quorvane {

class FaderRow;
class LiveMic;
class MixerState;
class VFader;

/// The "Mixer · Playout" panel of the On Air screen: the live microphone's gain and talk-over
/// faders, the cart and master bus faders and the playout faders, in titled groups spread
/// across the panel. Every fader writes straight
/// into the store that owns its value; the view keeps nothing. The fader size follows the
/// room the panel is given.
class StationMixerView : public QWidget {
    Q_OBJECT
public:
    StationMixerView(MixerState& mixer, LiveMic& live, QWidget* parent = nullptr);

    /// The fader width and height for content of width W and height H (capped, then floored).
    static qreal faderWidth(qreal contentWidth);
    static qreal faderHeight(qreal contentHeight);

    /// The sizes the faders are built at now.
    qreal currentFaderWidth() const;
    qreal currentFaderHeight() const;
    /// The LIVE MIC group's faders: MIC GAIN, VOICE CUT, RELEASE.
    VFader* liveFader(int index) const { return m_live[index]; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void followTalkover();

    MixerState& m_mixer;
    LiveMic& m_liveMic;
    VFader* m_live[3] = {};
    QWidget* m_content = nullptr;
    FaderRow* m_row = nullptr;
};

} // namespace quorvane
