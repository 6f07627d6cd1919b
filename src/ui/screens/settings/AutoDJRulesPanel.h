#pragma once

#include "ui/toolkit/RackPanel.h"

namespace quorvane {

class AutoDJ;

/// How the Auto DJ chooses a track, how many stay queued and how far apart the same track,
/// artist and album must be. Every control sets its rule on the Auto DJ at once, which
/// follows it from its next plan. Main thread.
class AutoDJRulesPanel : public RackPanel {
    Q_OBJECT
public:
    explicit AutoDJRulesPanel(AutoDJ& dj, QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_order = nullptr;
};

} // namespace quorvane
