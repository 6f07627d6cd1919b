#pragma once

#include <QWidget>

namespace quorvane {

/// The root view of the main window: the app shell grows inside it. For now it is an
/// empty surface. Main thread.
class ContentView : public QWidget {
    Q_OBJECT
public:
    explicit ContentView(QWidget* parent = nullptr);
};

} // namespace quorvane
