#include "ui/toolkit/FaderRow.h"

#include "ui/toolkit/VFader.h"

#include <QHBoxLayout>
#include <QLayout>

namespace quorvane {

FaderRow::FaderRow(Rule rule, QWidget* parent)
    : QWidget(parent), m_rule(std::move(rule)), m_row(new QHBoxLayout(this))
{
    m_row->setContentsMargins(0, 0, 0, 0);
    // As high as its faders, in a panel's stack as much as on its own.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

bool FaderRow::fit(QSize room)
{
    const Size size = m_rule(room);
    if (size == m_size)
        return false;
    m_size = size;
    for (VFader* fader : findChildren<VFader*>())
        fader->setFaderSize(size.width, size.height);
    relayout();
    return true;
}

void FaderRow::relayout()
{
    // Each layout between a fader and the row learns of a new size hint only through an
    // event a turn later; the panel places the row by its size hint now. Deepest first, so
    // each hint is taken from the new ones below it, then every layout sets its children's
    // geometry from the top.
    const QList<QWidget*> inside = findChildren<QWidget*>();
    for (auto it = inside.rbegin(); it != inside.rend(); ++it) {
        if (QLayout* layout = (*it)->layout())
            layout->invalidate();
        (*it)->updateGeometry();
    }
    m_row->invalidate();
    updateGeometry();
    m_row->activate();
    for (QWidget* widget : inside)
        if (QLayout* layout = widget->layout())
            layout->activate();
}

} // namespace quorvane
