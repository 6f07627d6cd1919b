#pragma once

#include "ui/screens/StationStores.h"

#include <QWidget>

#include <array>

namespace quorvane {

class PanelColumn;

/// The SETUP tab: three columns of panels, each scrolling on its own. The first holds the
/// Auto DJ rules and the alarm, the second the station output, the skins and the silence
/// re-scan, the third the database and the demo station. Each column's last panel reaches
/// down to its bottom. Main thread.
class SettingsView : public QWidget {
    Q_OBJECT
public:
    explicit SettingsView(const StationStores& stores, QWidget* parent = nullptr);

    /// The widths of the three columns for a screen `width` wide.
    static std::array<int, 3> columnWidths(int width);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::array<PanelColumn*, 3> m_columns{};
};

} // namespace quorvane
