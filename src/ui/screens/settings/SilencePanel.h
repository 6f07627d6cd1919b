#pragma once

#include "ui/toolkit/RackPanel.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace quorvane {

class LibraryStore;

/// The re-scan of the whole library with the silence level the On Air mixer sets; its
/// progress shows while the library reports it. Main thread.
class SilencePanel : public RackPanel {
    Q_OBJECT
public:
    explicit SilencePanel(LibraryStore& library, QWidget* parent = nullptr);

private:
    void follow();

    LibraryStore& m_library;
    QPushButton* m_rescan = nullptr;
    QProgressBar* m_busy = nullptr;
    QLabel* m_status = nullptr;
};

} // namespace quorvane
