#pragma once

#include "ui/toolkit/RackPanel.h"
#include "ui/toolkit/StationSkin.h"

#include <vector>

namespace quorvane {

class SkinRow;

/// The list of the 17 skins, each with its name, colours and one line about it, the one in
/// force marked; choosing one switches the skin at once and keeps it for the next launch.
/// Main thread.
class AppearanceSettingsPanel : public RackPanel {
    Q_OBJECT
public:
    explicit AppearanceSettingsPanel(QWidget* parent = nullptr);

    /// The row of each skin, in list order.
    const std::vector<SkinRow*>& rows() const { return m_rows; }

private:
    void markSkinInForce();

    std::vector<SkinRow*> m_rows;
};

} // namespace quorvane
