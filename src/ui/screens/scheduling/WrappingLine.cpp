/*
 * Measures a row's controls at their preferred widths and moves the last ones between two layouts
 * when the result changes.
 */
#include "ui/screens/scheduling/WrappingLine.h"

#include <QHBoxLayout>
#include <QWidget>

#include <algorithm>

namespace quorvane {

QHBoxLayout* WrappingLine::continuation(QLayout* column, int indent, int spacing)
{
    auto* line = new QHBoxLayout;
    line->setSpacing(spacing);
    line->setContentsMargins(indent, 0, 0, 0);
    line->addStretch(1);
    column->addItem(line);
    return line;
}

bool WrappingLine::fit(int width, const QMargins& margins)
{
    const QMargins all = margins + line->contentsMargins();
    int natural = all.left() + all.right();
    int items = 0;
    for (const auto* group : {&staying, &moving})
        for (const QWidget* w : *group) {
            // A control capped by its maximum width counts with the cap, not its hint.
            natural += std::min(w->sizeHint().width(), w->maximumWidth());
            ++items;
        }
    natural += line->spacing() * items;
    const bool wrap = width < natural;
    // Controls move only when the state flips; otherwise a resize leaves both layouts untouched.
    if (wrap == wrapped)
        return false;
    wrapped = wrap;
    for (int i = 0; i < int(moving.size()); ++i) {
        QWidget* w = moving[size_t(i)];
        if (wrap) {
            line->removeWidget(w);
            // Index `i` keeps the order and stays ahead of the stretch that continuation() put at
            // the end.
            more->insertWidget(i, w);
        } else {
            more->removeWidget(w);
            line->insertWidget(line->indexOf(after) + 1 + i, w);
        }
    }
    return true;
}

} // namespace quorvane
