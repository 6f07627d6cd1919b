/*
 * Draws and measures a check box as a round lamp with a label, and makes its whole rectangle
 * clickable. The style is also an event filter on the one button it serves: mouse events inside
 * the button are resent at the lamp's centre, where the hit test accepts them. Measuring, drawing
 * and forwarding share the same scale and the same lamp geometry, a 9 point lamp set 2 pixels from
 * the left, so a change to one must be made in all three.
 */
#include "ui/toolkit/RackToggleStyle.h"

#include "ui/toolkit/LED.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackEnvironment.h"
#include "ui/toolkit/RackFonts.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

#include <cmath>

namespace quorvane {

namespace {

// Used for both measuring and drawing, so the size asked for matches the text painted.
QFont toggleFont(double s)
{
    return RackFonts::label(12 * s, QFont::Medium);
}

} // namespace

RackToggleStyle::RackToggleStyle(const QColor& accent, QObject* owner) : m_accent(accent)
{
    // QProxyStyle's constructor takes a base style, not a parent, so ownership is set here.
    setParent(owner);
}

RackToggleStyle* RackToggleStyle::apply(QAbstractButton* toggle, const QColor& accent)
{
    // QWidget::setStyle does not take ownership; as the toggle's child the style lives exactly as
    // long as it is needed.
    auto* style = new RackToggleStyle(accent, toggle);
    toggle->setStyle(style);
    toggle->installEventFilter(style);
    return style;
}

bool RackToggleStyle::eventFilter(QObject* watched, QEvent* event)
{
    // Under an application style sheet the box's hit test is the sheet's own (the indicator and
    // the text as the sheet measures it), not ours: a click past the label, or on a row stretched
    // by its layout, went nowhere. Such a click is handed on as a click on the lamp.
    const QEvent::Type type = event->type();
    auto* toggle = qobject_cast<QAbstractButton*>(watched);
    // The resent event passes through this same filter, and the flag lets it through instead of
    // forwarding it again without end.
    if (m_forwarding || !toggle ||
        (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
         type != QEvent::MouseButtonDblClick && type != QEvent::MouseMove))
        return QProxyStyle::eventFilter(watched, event);
    auto* mouse = static_cast<QMouseEvent*>(event);
    // A drag or release outside the button keeps its real position, so letting go there still
    // cancels the click.
    if (!toggle->rect().contains(mouse->position().toPoint()))
        return QProxyStyle::eventFilter(watched, event);
    // The centre of the painted lamp: at scale 1 in a 24 pixel high row, (6.5, 12).
    const QPointF lamp(2 + 4.5 * RackEnvironment::scale(toggle), toggle->height() / 2.0);
    // Scene and global positions move by the same amount, so all three still describe one point.
    const QPointF shift = lamp - mouse->position();
    QMouseEvent onLamp(type, lamp, mouse->scenePosition() + shift, mouse->globalPosition() + shift,
                       mouse->button(), mouse->buttons(), mouse->modifiers(), mouse->pointingDevice());
    m_forwarding = true;
    QCoreApplication::sendEvent(toggle, &onLamp);
    m_forwarding = false;
    // The original event takes over the verdict, so one the button ignored can still go on to its
    // parent.
    event->setAccepted(onLamp.isAccepted());
    return true;
}

QSize RackToggleStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                        const QWidget* widget) const
{
    if (type != CT_CheckBox)
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    const double s = RackEnvironment::scale(widget);
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    const QFontMetricsF metrics(toggleFont(s));
    // The lamp with 2 pixels on each side. At scale 1 a label 50.3 wide needs 13 + 8 + 50.3 =
    // 71.3, rounded up to 72, plus 2 makes 74.
    const qreal lamp = 9 * s + 4;
    const qreal w = lamp + 8 * s + metrics.horizontalAdvance(button ? button->text : QString());
    return {int(std::ceil(w)) + 2, int(std::ceil(std::max(metrics.height(), lamp))) + 2};
}

QRect RackToggleStyle::subElementRect(SubElement element, const QStyleOption* option,
                                      const QWidget* widget) const
{
    // The whole row takes the click, label included (see eventFilter for a style sheet's test).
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
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      button ? button->text : QString());
    painter->restore();
}

} // namespace quorvane
