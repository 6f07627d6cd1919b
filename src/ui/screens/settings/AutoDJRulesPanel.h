#pragma once

#include "ui/toolkit/RackPanel.h"

namespace quorvane {

/// How the Auto DJ chooses a track, how many stay queued and how far apart the same track,
/// artist and album must be. Every control writes its user default at once; the Auto DJ
/// reads them when it next plans. Main thread.
class AutoDJRulesPanel : public RackPanel {
    Q_OBJECT
public:
    explicit AutoDJRulesPanel(QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_order = nullptr;
};

} // namespace quorvane
