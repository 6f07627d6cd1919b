#include "ui/toolkit/RackToggleStyle.h"

#include "ui/toolkit/LED.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackEnvironment.h"
#include "ui/toolkit/RackFonts.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyleOptionButton>

#include <cmath>

namespace quorvane {

namespace {

QFont toggleFont(double s) { return RackFonts::label(12 * s, QFont::Medium); }

} // namespace

RackToggleStyle::RackToggleStyle(const QColor& accent, QObject* owner) : m_accent(accent) { setParent(owner); }

RackToggleStyle* RackToggleStyle::apply(QAbstractButton* toggle, const QColor& accent)
{
    auto* style = new RackToggleStyle(accent, toggle);
    toggle->setStyle(style);
    return style;
}

QSize RackToggleStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                        const QWidget* widget) const
{
    if (type != CT_CheckBox)
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    const double s = RackEnvironment::scale(widget);
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    const QFontMetricsF metrics(toggleFont(s));
    const qreal lamp = 9 * s + 4;
    const qreal w = lamp + 8 * s + metrics.horizontalAdvance(button ? button->text : QString());
    return {int(std::ceil(w)) + 2, int(std::ceil(std::max(metrics.height(), lamp))) + 2};
}

QRect RackToggleStyle::subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const
{
    // The whole row takes the click, label included.
    if (element == SE_CheckBoxClickRect || element == SE_CheckBoxFocusRect)
        return option->rect;
    return QProxyStyle::subElementRect(element, option, widget);
}

void RackToggleStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                  const QWidget* widget) const
{
    if (element != CE_CheckBox) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    const double s = RackEnvironment::scale(widget);
    const bool on = option->state & State_On;
    const qreal lamp = 9 * s;
    const QRectF r = option->rect;
    painter->save();
    if (!(option->state & State_Enabled))
        painter->setOpacity(0.5);
    LED::paint(*painter, QPointF(r.left() + 2 + lamp / 2, r.center().y()), lamp, on, m_accent);
    painter->setFont(toggleFont(s));
    painter->setPen(Rack::current().textPrimary);
    const QRectF text(r.left() + 2 + lamp + 8 * s, r.top(), r.width(), r.height());
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, button ? button->text : QString());
    painter->restore();
}

} // namespace quorvane
