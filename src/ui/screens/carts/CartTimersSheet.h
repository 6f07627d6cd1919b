#pragma once

#include "ui/screens/StationStores.h"
#include "ui/toolkit/RackSheet.h"

#include <QUuid>

#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace quorvane {

class CartTimerRow;
class DAWButton;

/// The pads' auto-fire timers, edited in place in the timer store's list: every timer of
/// the station (the cart wall's TIMERS key), or one pad's timers with Add Timer (the pad's
/// menu). Each timer is a row kept by its id and brought up to date whenever the timer
/// store, the cart bank or the station's mode changes. The sheet holds the master switch;
/// it stores nothing of its own, so Done only closes it.
class CartTimersSheet : public RackSheet {
    Q_OBJECT
public:
    /// `focusSlot`: the pad (0 … 143) whose timers are shown, or none for every timer.
    CartTimersSheet(const StationStores& stores, std::optional<int> focusSlot, std::function<void()> onClose,
                    QWidget* parent = nullptr);

    static QString title(std::optional<int> focusSlot);
    static QString explanation(const QString& lastEvent);

    std::optional<int> focusSlot() const { return m_focus; }
    /// The rows, in the order of the store's list.
    const std::vector<CartTimerRow*>& rows() const { return m_rows; }

    /// Appends a timer for the focused pad: on, at minute 0, every 30 minutes when switched
    /// to that mode, all day, in AUTO and MANUAL.
    void addTimer();
    /// Brings the rows and texts up to date with the stores.
    void refresh();

private:
    /// Posted, so a row is never removed inside its own click.
    void removeLater(const QUuid& id);

    StationStores m_stores;
    const std::optional<int> m_focus;
    std::vector<CartTimerRow*> m_rows;

    QLabel* m_title = nullptr;
    DAWButton* m_master = nullptr;
    QLabel* m_explanation = nullptr;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_list = nullptr;
    QLabel* m_empty = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_done = nullptr;
};

} // namespace quorvane
