#pragma once

#include "ui/toolkit/RackSheet.h"

#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class QScrollArea;

namespace quorvane {

class ControlSurface;
class MappingRow;

/// Binds the control surface's actions to keys and MIDI messages: every action under its
/// group, a key slot and a MIDI slot each, the last MIDI message that arrived, the default
/// keys and Clear All. A tap on a slot only makes it the surface's learning target; the
/// surface binds the next key or message itself. A window-modal sheet that closes only
/// through Done (also the Return key), which ends learning and runs the opener's `onClose`;
/// Escape only ends a key's learning.
///
/// The rows follow the surface's map and learning target; the last-MIDI line alone follows
/// the MIDI traffic, so a busy controller repaints one label and nothing else.
class ControlMappingSheet : public RackSheet {
    Q_OBJECT
public:
    /// The groups shown, in this order; an action of any other group is left out.
    static const QStringList& groups();

    ControlMappingSheet(ControlSurface& surface, std::function<void()> onClose, QWidget* parent = nullptr);
    /// A sheet taken away without Done leaves no learning target behind either.
    ~ControlMappingSheet() override;

    const std::vector<MappingRow*>& rows() const { return m_rows; }
    /// The row of an action; null for an action not shown.
    MappingRow* row(const QString& id) const;

    /// "Done": learning ends, then the opener's close action runs.
    void finish();
    /// Empties the key bindings, then the MIDI bindings, each saved; the switches and the
    /// learning target stay.
    void clearAll();

private:
    QWidget* buildList();
    void refreshRows();
    void showLastMIDI();

    ControlSurface& m_surface;
    std::vector<MappingRow*> m_rows;
    QLabel* m_lastMIDI = nullptr;
    QPushButton* m_defaultKeys = nullptr;
    QPushButton* m_clearAll = nullptr;
    QPushButton* m_done = nullptr;
};

} // namespace quorvane
