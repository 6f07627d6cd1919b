#pragma once

#include "voice/VoiceMonitor.h"

#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

class QMenu;
class QPushButton;
class QToolButton;

namespace quorvane {

/// The hear-yourself key of the recorder panels and, beside it, the menu of the monitor's
/// output. Any choice in the menu sets the monitor's output, the same one included (a
/// running monitor restarts on it); "Refresh list" only reads the devices again. The menu's
/// label alone shows the choice.
class MonitorButton : public QWidget {
    Q_OBJECT
public:
    explicit MonitorButton(VoiceMonitor& monitor, QWidget* parent = nullptr);

    /// "→ " and the first listed device with that id; "→ Default output" for none or an id
    /// no longer listed.
    static QString outputName(const std::vector<VoiceMonitor::OutputDevice>& outputs,
                              std::optional<uint32_t> id);

    /// Fills the menu from the monitor's list (the menu does it as it opens).
    void rebuildMenu();

private:
    void refresh();

    VoiceMonitor& m_monitor;
    QPushButton* m_key;
    QToolButton* m_output;
    QMenu* m_menu;
};

} // namespace quorvane
