#pragma once

#include "ui/screens/StationStores.h"
#include "ui/toolkit/RackPanel.h"

class QLabel;
class QShortcut;

namespace quorvane {

class CartLine;
class ClockLine;
class MasterMeterView;
class ModeSwitch;
class TransportDeck;
class TransportKey;

/// The master transport across the top of the window on every tab: the mode switch, the
/// MIC, STOP and PLAY/NEXT keys, the two decks, the master meter, the clock line, the cart
/// on air and a status line for dead air and the engine's messages. It keeps no state of
/// its own; it follows the stores' signals and calls their methods. Ctrl+Shift+M toggles
/// the microphone from anywhere in the window.
class TransportBar : public RackPanel {
    Q_OBJECT
public:
    explicit TransportBar(const StationStores& stores, QWidget* parent = nullptr);

    TransportDeck* deck(int index) const { return m_decks[index]; }

    /// The STOP key: a 1 s fade, MANUAL, and nothing announced as playing; the queue stays.
    void stop();
    void toggleMic();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildControls();
    QWidget* buildMeterColumn();
    void showStatus();
    void placeStatus();
    void followEngine();
    void followMic();

    StationStores m_stores;
    ModeSwitch* m_mode = nullptr;
    TransportKey* m_mic = nullptr;
    TransportKey* m_stop = nullptr;
    TransportKey* m_play = nullptr;
    TransportDeck* m_decks[2] = {};
    MasterMeterView* m_meter = nullptr;
    ClockLine* m_clock = nullptr;
    CartLine* m_cart = nullptr;
    /// The status line: "DEAD AIR" while dead air is reported, else the engine's status,
    /// hidden when both say nothing.
    QLabel* m_statusLine = nullptr;
    QShortcut* m_micShortcut = nullptr;
};

} // namespace quorvane
