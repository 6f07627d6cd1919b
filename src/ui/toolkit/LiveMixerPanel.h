#pragma once

#include <QString>
#include <QWidget>

class QScrollArea;

namespace quorvane {

class ChannelStrip;
class DAWButton;
class FaderRow;
class HeadphoneOut;
class LED;
class LiveMic;
class MixerState;
class VFader;

/// The presenter's panel of the On Air screen: a wide button that puts the microphone on
/// air and takes it off, three switches (hearing oneself, talk-over, the voice effects),
/// four strips (the microphone, both decks and the music drop under the voice) and a status
/// line. Every control acts on the live microphone and the station mixer; the panel keeps
/// nothing of its own and redraws when they publish.
class LiveMixerPanel : public QWidget {
    Q_OBJECT
public:
    LiveMixerPanel(LiveMic& live, MixerState& mixer, HeadphoneOut& phones, QWidget* parent = nullptr);

    /// Sizes for content of width W and height H (capped, then floored).
    static qreal stripWidth(qreal contentWidth);
    static qreal stripFaderWidth(qreal contentWidth);
    static qreal faderHeight(qreal contentHeight);

    /// Where the presenter's own voice can be heard, by the headphone set-up and the switch.
    QString monitorNote() const;
    /// The status line's text and whether it is drawn in the on-air colour.
    QString statusText() const;

    /// The mic key shows the LOW LATENCY badge (it is painted, with no text of its own).
    bool showsLowLatencyBadge() const;
    qreal currentStripWidth() const { return m_stripWidth; }
    qreal currentFaderHeight() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void setStripWidth(qreal width);
    void refresh();
    void toggleTalkover();

    LiveMic& m_live;
    MixerState& m_mixer;
    HeadphoneOut& m_phones;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    QWidget* m_stack = nullptr;
    QWidget* m_micButton = nullptr;
    DAWButton* m_switches[3] = {};
    ChannelStrip* m_strips[4] = {};
    FaderRow* m_stripRow = nullptr;
    VFader* m_drop = nullptr;
    QWidget* m_status = nullptr;
    qreal m_stripWidth = 0;
    /// The stack's height beyond its faders'.
    qreal m_overhead = 0;
};

} // namespace quorvane
