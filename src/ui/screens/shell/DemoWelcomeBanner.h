#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace quorvane {

class AutoDJ;
class DemoStation;
class LibraryStore;

/// The row above the transport bar that says a first start set up a demo station and
/// offers to put it on air. It is hidden, taking no room, unless the demo station asks for
/// it, and goes for good once either key is used. Main thread.
class DemoWelcomeBanner : public QWidget {
    Q_OBJECT
public:
    DemoWelcomeBanner(DemoStation& demo, AutoDJ& dj, LibraryStore& library, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();

    DemoStation& m_demo;
    AutoDJ& m_dj;
    LibraryStore& m_library;
    QPushButton* m_onAir = nullptr;
};

} // namespace quorvane
