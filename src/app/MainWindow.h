#pragma once

#include "ui/screens/StationStores.h"

#include <QMainWindow>

namespace quorvane {

class AppState;

/// The program's one window: titled with the application's display name, 1360 × 840 at
/// first and never smaller than 1180 × 720, holding the root view, which it gives the
/// station's stores. While it is open, the keys typed anywhere in the application reach the
/// station's control surface through its key filter. Main thread.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(AppState& state, QWidget* parent = nullptr);

    /// The station's stores as the screens take them.
    static StationStores stores(AppState& state);

    /// Shows the window in front and gives it the focus, out of the minimised state; a
    /// second launch of the program asks for this.
    void bringToFront();
};

} // namespace quorvane
