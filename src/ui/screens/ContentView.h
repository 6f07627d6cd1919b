#pragma once

#include "ui/screens/StationStores.h"

#include <QWidget>

class QLabel;

namespace quorvane {

/// The root view of the main window: the app shell grows inside it. For now it holds the
/// station's status line, which follows the engine's status text. Main thread.
class ContentView : public QWidget {
    Q_OBJECT
public:
    explicit ContentView(const StationStores& stores, QWidget* parent = nullptr);

private:
    StationStores m_stores;
    QLabel* m_statusLine = nullptr;
};

} // namespace quorvane
