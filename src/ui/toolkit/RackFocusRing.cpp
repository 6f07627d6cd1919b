#include "ui/toolkit/RackFocusRing.h"

#include "ui/toolkit/Rack.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>

namespace quorvane {

namespace {

// The one ring; it lives among its control's siblings, so it goes when their parent goes.
QPointer<RackFocusRing> g_ring;

constexpr int kMargin = RackFocusRing::kGap + 2;

} // namespace

namespace {

/// Watches the whole application for the moments the ring comes and goes: focus that comes
/// by the keyboard, focus that comes otherwise, and a mouse press anywhere.
class FocusWatch : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::FocusIn:
            if (watched->isWidgetType() && static_cast<QWidget*>(watched)->hasFocus())
                RackFocusRing::follow(static_cast<QWidget*>(watched),
                                      static_cast<QFocusEvent*>(event)->reason());
            break;
        case QEvent::MouseButtonPress:
            RackFocusRing::follow(nullptr, Qt::MouseFocusReason);
            break;
        default:
            break;
        }
        return false;
    }
};

} // namespace

void RackFocusRing::install()
{
    static const bool installed = [] {
        qApp->installEventFilter(new FocusWatch(qApp));
        return true;
    }();
    Q_UNUSED(installed);
}

QWidget* RackFocusRing::target()
{
    return g_ring && g_ring->isVisible() ? g_ring->m_control.data() : nullptr;
}

void RackFocusRing::follow(QWidget* now, Qt::FocusReason reason)
{
    const bool byKeyboard =
        reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    // A control whose focus goes to an inner part (a spin box's field) is ringed whole.
    QWidget* control = now;
    while (control && control->parentWidget() && control->parentWidget()->focusProxy() == control)
        control = control->parentWidget();
    if (g_ring && g_ring->m_control == control && byKeyboard)
        return;
    delete g_ring.data();
    // A window (a pop-up list, a sheet) has no parent to stand the ring in.
    if (!control || !byKeyboard || control->isWindow())
        return;
    g_ring = new RackFocusRing(control);
}

RackFocusRing::RackFocusRing(QWidget* control) : QWidget(control->parentWidget()), m_control(control)
{
    setObjectName(QStringLiteral("focusRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    control->installEventFilter(this);
    // A control deleted while its parent stays (a list rebuilt) takes its ring with it.
    connect(control, &QObject::destroyed, this, &QObject::deleteLater);
    place();
}

void RackFocusRing::place()
{
    if (!m_control || !m_control->isVisible()) {
        hide();
        return;
    }
    setGeometry(m_control->geometry().adjusted(-kMargin, -kMargin, kMargin, kMargin));
    raise();
    show();
}

bool RackFocusRing::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_control) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ZOrderChange:
            place();
            break;
        case QEvent::ParentChange:
            deleteLater();
            break;
        default:
            break;
        }
    }
    return false;
}

void RackFocusRing::paintEvent(QPaintEvent*)
{
    const SkinPalette& skin = Rack::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal inset = kWidth / 2;
    const qreal radius = std::min<qreal>(skin.radius, 6) + kMargin - inset;
    QPainterPath ring;
    ring.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), radius, radius);
    painter.setPen(QPen(skin.amber, kWidth));
    painter.drawPath(ring);
}

} // namespace quorvane
