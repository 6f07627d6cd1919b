#pragma once

#include <QMargins>

#include <vector>

class QHBoxLayout;
class QLayout;
class QWidget;

namespace quorvane {

/// A row's line whose last controls wrap onto a line of their own, under it, when the row is
/// too narrow for the whole line at the controls' own widths, and back when it is wide
/// enough: cut short or scrolled sideways, they could not be read. Main thread.
struct WrappingLine {
    QHBoxLayout* line = nullptr;
    QHBoxLayout* more = nullptr;
    std::vector<QWidget*> staying;
    std::vector<QWidget*> moving;
    /// The control the moving ones follow on the whole line.
    QWidget* after = nullptr;
    bool wrapped = false;

    /// An empty line at the end of `column`, indented by `indent`, for a line's wrapped controls.
    static QHBoxLayout* continuation(QLayout* column, int indent, int spacing);
    /// Wraps or unwraps for a row `width` wide whose own layout has `margins`; true when the
    /// controls moved, and the row is then higher or lower.
    bool fit(int width, const QMargins& margins);
};

} // namespace quorvane
