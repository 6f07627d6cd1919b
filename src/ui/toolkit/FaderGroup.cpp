/*
 * Shows a title above a row of widgets. The title is painted, not laid out, so the constructor's
 * top margin must keep its band free; both sides take the height from kTitleHeight.
 */
#include "ui/toolkit/FaderGroup.h"

#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackFonts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace quorvane {

namespace {

constexpr int kTitleHeight = 20;

} // namespace

FaderGroup::FaderGroup(const QString& title, QWidget* parent) : QWidget(parent), m_title(title)
{
    auto* stack = new QVBoxLayout(this);
    // The title's 20 and a gap of 6 put the faders at y = 26.
    stack->setContentsMargins(0, kTitleHeight + 6, 0, 0);
    stack->setSpacing(0);
    m_row = new QHBoxLayout;
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(4);
    stack->addLayout(m_row);
    // Takes up spare height below the row, so a taller group leaves its faders at the top.
    stack->addStretch(1);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}

void FaderGroup::addFader(QWidget* fader)
{
    // The layout makes the group the fader's parent, which then deletes it.
    m_row->addWidget(fader, 0, Qt::AlignTop);
}

void FaderGroup::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(RackFonts::label(9.5, QFont::Black));
    painter.setPen(Rack::current().textDim);
    painter.drawText(QRectF(0, 0, width(), kTitleHeight), Qt::AlignCenter | Qt::TextSingleLine, m_title);
}

} // namespace quorvane
