#pragma once

#include "core/Models.h"
#include "playout/MixerState.h"
#include "ui/screens/shell/DeckDisplay.h"

#include <QWidget>

#include <vector>

namespace quorvane {

class AutoDJ;
class DeckHeadline;
class DeckState;
class RackScreen;
class ThinProgress;
class VUMeter;
struct SkinPalette;

/// One deck in the transport: its status badge, what plays or plays next, the times, its
/// level and a progress line. A track or queue row dropped on it goes to the head of the
/// queue, and plays at once when this deck is on air. A click on the badge of a silent
/// channel brings the channel back (unmuted, at 0 dB when its fader was at the bottom).
class TransportDeck : public QWidget {
    Q_OBJECT
public:
    TransportDeck(const QString& name, int index, const DeckState& deck, MixerState& mixer, AutoDJ& dj,
                  QWidget* parent = nullptr);

    /// What a deck shows for its state, its channel and the queue (head first).
    static DeckDisplay display(const DeckState& deck, const MixerState& mixer, MixerChannel channel,
                               const std::vector<QueueItem>& queue, const SkinPalette& skin);
    /// Unmutes a silent channel and brings a fader at the bottom to 0 dB; an audible
    /// channel is left alone.
    static void recoverChannel(MixerState& mixer, MixerChannel channel);

    const DeckDisplay& shown() const { return m_shown; }
    bool targeted() const { return m_targeted; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow();
    void setTargeted(bool on);

    MixerChannel m_channel;
    const DeckState& m_deck;
    MixerState& m_mixer;
    AutoDJ& m_dj;
    bool m_targeted = false;
    DeckDisplay m_shown;
    RackScreen* m_screen = nullptr;
    DeckHeadline* m_headline = nullptr;
    VUMeter* m_meter = nullptr;
    ThinProgress* m_progress = nullptr;
    QWidget* m_outline = nullptr;
};

} // namespace quorvane
