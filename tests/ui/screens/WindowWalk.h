#pragma once

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace quorvane {
class ContentView;
}

namespace quorvane::test {

/// A size the operator meets the window at: its smallest, its first without and with the
/// first-run banner showing, and a roomy desktop.
struct WindowSize {
    QString name;
    QSize size;
    bool banner = false;
};
const std::vector<WindowSize>& operatorWindowSizes();

/// One place the walk stops: a tab's screen, or a sheet opened over it (its own window).
struct WalkedScreen {
    QString name;
    QWidget* root = nullptr;
};

/// Walks the window as an operator would: presses each tab of the strip in turn (through
/// the page tab it exposes to assistive technology, checking it as it goes), stops at its
/// screen, and opens each sheet that screen offers and stops at it before closing it
/// again. `visit` runs with the screen shown and laid out.
void walkWindow(ContentView& view, const std::function<void(const WalkedScreen&)>& visit);

/// True for what the operator presses, types in, picks from or drags: keys, fields,
/// pickers, steppers, sliders, faders and lists. A scroll bar belongs to its pane, not here.
bool isInteractive(const QWidget& widget);

/// Whether the widgets a list shows in its rows count too. A list's rows come and go as it
/// scrolls, so where they stand is the list's business; what they are called is still theirs.
enum class ListRows { skip, include };

/// The visible interactive widgets under `root`, outermost first.
QList<QWidget*> visibleInteractiveWidgets(QWidget& root, ListRows rows);

/// Scrolls every pane that holds `widget` so it shows as much of it as it can, as the
/// operator would before pressing it.
void scrollIntoView(QWidget& widget);

/// The part of the window `widget` can show through its parents, in window coordinates.
QRect visibleRectInWindow(const QWidget& widget);

/// "QPushButton 'Save to Library' (saveTake) in RecorderPanel": enough to find it.
QString describe(const QWidget& widget);

} // namespace quorvane::test
