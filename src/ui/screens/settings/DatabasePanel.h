#pragma once

#include "ui/toolkit/RackPanel.h"

#include <functional>

class QLabel;

namespace quorvane {

class StorageStatus;

/// Where the station's database lives, with a key that shows the file in the file manager,
/// and what is wrong with it while anything is (it can't be opened or read, the disk is full).
/// Main thread.
class DatabasePanel : public RackPanel {
    Q_OBJECT
public:
    /// How a file is shown to the operator; the desktop's file manager unless a test says.
    using Opener = std::function<void(const QString& path)>;

    explicit DatabasePanel(const StorageStatus& storage, Opener opener = {}, QWidget* parent = nullptr);

private:
    void showProblem();

    const StorageStatus& m_storage;
    QLabel* m_problem;
};

} // namespace quorvane
