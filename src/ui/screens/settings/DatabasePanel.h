#pragma once

#include "ui/toolkit/RackPanel.h"

#include <functional>

namespace quorvane {

/// Where the station's database lives, with a key that shows the file in the file manager.
/// Main thread.
class DatabasePanel : public RackPanel {
    Q_OBJECT
public:
    /// How a file is shown to the operator; the desktop's file manager unless a test says.
    using Opener = std::function<void(const QString& path)>;

    explicit DatabasePanel(Opener opener = {}, QWidget* parent = nullptr);
};

} // namespace quorvane
