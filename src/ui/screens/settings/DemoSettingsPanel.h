#pragma once

#include "ui/toolkit/RackPanel.h"

class QLabel;
class QPushButton;

namespace quorvane {

class DemoStation;

/// The settings screen's panel that installs the demo station or, after a confirmation,
/// removes it. It follows the demo station's state and keeps none of its own. Main thread.
class DemoSettingsPanel : public RackPanel {
    Q_OBJECT
public:
    explicit DemoSettingsPanel(DemoStation& demo, QWidget* parent = nullptr);

private:
    void follow();
    void confirmRemove();

    DemoStation& m_demo;
    QLabel* m_text = nullptr;
    QPushButton* m_install = nullptr;
    QPushButton* m_remove = nullptr;
    QLabel* m_status = nullptr;
};

} // namespace quorvane
