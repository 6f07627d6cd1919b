#pragma once

#include "ui/screens/StationStores.h"
#include "ui/toolkit/RackPanel.h"

class QLabel;

namespace quorvane {

/// The master transport across the top of the window on every tab: the mode switch, the
/// MIC, STOP and PLAY/NEXT keys, the two decks, the master meter, the clock line, the cart
/// on air and a status line for dead air and the engine's messages. It keeps no state of
/// its own; it follows the stores' signals and calls their methods.
class TransportBar : public RackPanel {
    Q_OBJECT
public:
    explicit TransportBar(const StationStores& stores, QWidget* parent = nullptr);

    /// The status line: "DEAD AIR" while dead air is reported, else the engine's status,
    /// hidden when both say nothing.
    QLabel* statusLine() const { return m_statusLine; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showStatus();
    void placeStatus();

    StationStores m_stores;
    QLabel* m_statusLine = nullptr;
};

} // namespace quorvane
