/*
 * Draws a vertical fader and turns drags, double-clicks, arrow keys and accessibility actions into
 * writes through the caller's setter. The value is read back through the getter whenever it is
 * needed, so the setter may round or limit what it receives and the fader shows the outcome. Moves
 * are worked out as positions along the travel and converted by FaderTaper, while painting and the
 * cap's geometry convert the other way. The last painted value is kept only so that refresh() can
 * skip needless repaints.
 */
#include "ui/toolkit/VFader.h"

#include "ui/toolkit/FaderCap.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackFonts.h"
#include "ui/toolkit/VMeter.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <optional>

namespace quorvane {

namespace {

constexpr qreal kReadoutHeight = 18;
constexpr qreal kGap = 6;
constexpr qreal kCaptionHeight = 24;
// The literal 15 in the geometry below is half of this: the cap's centre stays that far inside the
// area's top and bottom.
constexpr qreal kCapHeight = 30;
/// Room the scale's numbers take from the fader area's left edge, and the narrowest cap.
constexpr qreal kScaleLabelsWidth = 12.5;
constexpr qreal kMinCapWidth = 14;
constexpr qreal kMarkLabelHeight = 10;
constexpr qreal kFineFactor = 0.25f;
constexpr float kAccessibleStep = 0.02f;

/// Assistive technology sees the fader as one slider with its readout as value and the two
/// adjust actions.
class VFaderAccessible : public QAccessibleWidget {
public:
    explicit VFaderAccessible(VFader* fader) : QAccessibleWidget(fader, QAccessible::Slider) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return fader()->config().label;
        if (t == QAccessible::Value)
            return fader()->readout();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return {increaseAction(), decreaseAction()}; }
    void doAction(const QString& name) override
    {
        // Assistive technology can call actions directly, without the input filtering a disabled
        // widget gets, so the state is checked here.
        if (!fader()->isEnabled())
            return;
        if (name == increaseAction())
            fader()->increment();
        else if (name == decreaseAction())
            fader()->decrement();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    VFader* fader() const { return static_cast<VFader*>(widget()); }
};

// Qt asks installed factories by class name, namespace included, so renaming or moving the class
// means changing this string. Null leaves other objects to the remaining factories.
QAccessibleInterface* accessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("quorvane::VFader") && object && object->isWidgetType())
        return new VFaderAccessible(static_cast<VFader*>(object));
    return nullptr;
}

} // namespace

VFader::VFader(Config config, std::function<float()> get, std::function<void(float)> set, QWidget* parent)
    : QWidget(parent), m_config(std::move(config)), m_get(std::move(get)), m_set(std::move(set))
{
    // A static initialiser runs once per process, so the factory is installed a single time
    // however many faders are built.
    static const bool installed = [] {
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(m_config.label);
    setToolTip(
        m_config.resetValue
            ? m_config.label +
                  QStringLiteral(" \u2014 double-click to reset, hold Shift while dragging for fine moves")
            : m_config.label);
}

// An empty function takes the meter away again, since painting tests for one.
void VFader::setMeter(std::function<float()> level)
{
    m_meter = std::move(level);
    update();
}

void VFader::setFaderSize(qreal faderWidth, qreal height)
{
    if (faderWidth == m_config.faderWidth && height == m_config.height)
        return;
    m_config.faderWidth = faderWidth;
    m_config.height = height;
    // The size policy is fixed, so the layout gives the new size only after being told that the
    // hint changed.
    updateGeometry();
    update();
}

QString VFader::readout() const
{
    return FaderTaper::readout(m_config.taper, value(), m_config.range, m_config.unit, m_config.decimals,
                               m_config.percent);
}

// The readout box is 6 wider than the fader area and the caption 10 wider, so a 40-wide fader
// takes 50 with a caption and 46 without.
qreal VFader::totalWidth() const
{
    return std::max(m_config.faderWidth + 6, m_config.showLabel ? m_config.faderWidth + 10 : 0);
}

// With the default config the height is 18 + 6 + 200 + 6 + 24 = 254.
QSize VFader::sizeHint() const
{
    const qreal h =
        kReadoutHeight + kGap + m_config.height + (m_config.showLabel ? kGap + kCaptionHeight : 0);
    return {int(std::ceil(totalWidth())), int(std::ceil(h))};
}

QRectF VFader::area() const
{
    return {(width() - m_config.faderWidth) / 2, kReadoutHeight + kGap, m_config.faderWidth, m_config.height};
}

// A height of 200 leaves 170. The floor of 1 keeps the division in mouseMoveEvent() valid when the
// height is no more than the cap's.
qreal VFader::travel() const
{
    return std::max<qreal>(1, m_config.height - kCapHeight);
}

QRectF VFader::capRect() const
{
    const QRectF a = area();
    const qreal p = FaderTaper::position(m_config.taper, value(), m_config.range);
    // The cap stays clear of the scale's numbers on its left (they end 11.5 in from the area's
    // edge), so a reading is never hidden under it; narrow faders keep a cap that can be gripped.
    const qreal clearOfLabels = 2 * (m_config.faderWidth / 2 - kScaleLabelsWidth);
    // At width 40 the candidates are 22.4, 30 and 15, so the cap is 15 wide; at width 24 the clear
    // space is -1 and the minimum of 14 applies.
    const qreal w =
        std::max<qreal>(kMinCapWidth, std::min<qreal>({0.56 * m_config.faderWidth, 30, clearOfLabels}));
    // Position 1 puts the centre 15 below the area's top, and position 0 a full travel lower.
    const qreal cy = a.top() + 15 + travel() * (1 - p);
    return {a.center().x() - w / 2, cy - kCapHeight / 2, w, kCapHeight};
}

QRectF VFader::meterRect() const
{
    const QRectF a = area();
    return {a.right() - 7 - 3, a.top() + 15, 6, travel()};
}

// Steps in position rather than value, so each press moves the cap equally far under any taper.
// The sum is not clamped here and can pass 0 or 1 at the ends. The accessibility event follows the
// write so that it carries the new readout.
void VFader::step(float delta)
{
    const float q = FaderTaper::position(m_config.taper, value(), m_config.range);
    m_set(FaderTaper::value(m_config.taper, q + delta, m_config.range));
    update();
    QAccessibleValueChangeEvent event(this, readout());
    QAccessible::updateAccessibility(&event);
}

void VFader::increment()
{
    step(kAccessibleStep);
}
void VFader::decrement()
{
    step(-kAccessibleStep);
}

void VFader::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Right:
        increment();
        break;
    case Qt::Key_Down:
    case Qt::Key_Left:
        decrement();
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

// A press only arms a drag and leaves the value alone; presses on the readout or caption do
// nothing.
void VFader::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !area().contains(event->position()))
        return;
    m_pressAt = event->position();
}

void VFader::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressAt)
        return;
    const QPointF moved = event->position() - *m_pressAt;
    if (!m_dragStart) {
        if (std::hypot(moved.x(), moved.y()) < 1)
            return;
        // The start value is taken at the first move of at least one pixel, so a still click
        // writes nothing.
        m_dragStart = value();
    }
    const bool fine = event->modifiers() & (Qt::ShiftModifier | Qt::AltModifier);
    const qreal k = fine ? kFineFactor : 1;
    const float s = FaderTaper::position(m_config.taper, *m_dragStart, m_config.range);
    // Each move is computed from the drag's start, so rounding in the setter does not build up.
    // Upward is negative y: 34 pixels up on a travel of 170 adds 0.2 to the position, or 0.05 in
    // fine mode.
    m_set(FaderTaper::value(m_config.taper, float(s - moved.y() * k / travel()), m_config.range));
    // A bound value that rounds to steps moves only at some of the mouse's moves.
    refresh();
}

void VFader::mouseReleaseEvent(QMouseEvent*)
{
    m_pressAt.reset();
    m_dragStart.reset();
}

// Qt sends this in place of the second press. The base handler, which would call
// mousePressEvent(), is not called, so no drag is armed and moving before release keeps the reset
// value.
void VFader::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !area().contains(event->position()) || !m_config.resetValue)
        return;
    m_set(*m_config.resetValue);
    update();
}

void VFader::refresh()
{
    const float v = value();
    // Written as a negated equality so that the NaN held before the first paint counts as
    // different.
    if (!(v == m_painted))
        update();
}

void VFader::paintEvent(QPaintEvent*)
{
    m_painted = value();
    const SkinPalette& skin = Rack::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // Readout box.
    const QRectF box((width() - m_config.faderWidth - 6) / 2, 0, m_config.faderWidth + 6, kReadoutHeight);
    QPainterPath boxShape;
    boxShape.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    painter.fillPath(boxShape, skin.steel0);
    painter.setPen(QPen(skin.hairline, 1));
    painter.drawPath(boxShape);
    QFont font = RackFonts::label(10, QFont::Bold);
    const QString text = readout();
    const qreal room = box.width() - 4;
    const qreal natural = QFontMetricsF(font).horizontalAdvance(text);
    // At width 40 the room is 42, so a 50-wide text is scaled by 0.84; below 0.7 it stops
    // shrinking.
    if (natural > room)
        font.setPointSizeF(font.pointSizeF() * std::max(0.7, room / natural));
    painter.setFont(font);
    painter.setPen(skin.textPrimary);
    painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text);

    // Fader area: marks, slot, meter, cap.
    const QRectF a = area();
    const qreal t = travel();
    QColor tick = skin.textDim;
    tick.setAlphaF(0.5);
    painter.setFont(RackFonts::system(7, QFont::DemiBold));
    // On a short fader the figures would run into each other: one that would touch the last
    // one drawn is left out, its tick stays.
    std::optional<qreal> lastLabelY;
    for (const FaderMark& mark : FaderTaper::marks(m_config.taper, m_config.range)) {
        // The same formula as the cap's centre in capRect(), so the cap stands level with the mark
        // of its value; change both together.
        const qreal y =
            a.top() + 15 + t * (1 - FaderTaper::position(m_config.taper, mark.value, m_config.range));
        // The row (12-wide label, 2 apart, 5-wide tick) is centred at x = 9.
        const qreal left = a.left() + 9 - 19.0 / 2;
        // The distance is measured from the last figure drawn, not the last mark: with marks at 0,
        // 6 and 12, the second loses its figure and the third keeps it.
        if (!mark.label.isEmpty() && (!lastLabelY || std::abs(y - *lastLabelY) >= kMarkLabelHeight)) {
            painter.setPen(skin.textDim);
            painter.drawText(QRectF(left - 2, y - kMarkLabelHeight / 2, 14, kMarkLabelHeight),
                             Qt::AlignRight | Qt::AlignVCenter, mark.label);
            lastLabelY = y;
        }
        painter.fillRect(QRectF(left + 14, y - 0.5, 5, 1), tick);
    }
    const QRectF slot(a.center().x() - 2.5, a.top() + 15, 5, t);
    QPainterPath slotShape;
    slotShape.addRoundedRect(slot, 2, 2);
    painter.fillPath(slotShape, QColor::fromRgbF(0, 0, 0, 0.7));
    painter.setPen(QPen(skin.hairline, 1));
    painter.drawPath(slotShape);
    if (m_meter)
        VMeter::paint(painter, meterRect(), m_meter(), 28);
    // Saving and restoring confines the opacity to the cap; the caption below dims through its own
    // ink.
    painter.save();
    painter.setOpacity(capOpacity());
    FaderCap::paint(painter, capRect(), m_config.accent);
    painter.restore();

    // Caption.
    if (m_config.showLabel) {
        QColor ink = skin.textDim;
        if (!isEnabled())
            ink.setAlphaF(0.5);
        painter.setPen(ink);
        painter.setFont(RackFonts::label(9, QFont::Bold));
        const QRectF caption((width() - m_config.faderWidth - 10) / 2, a.bottom() + kGap,
                             m_config.faderWidth + 10, kCaptionHeight);
        painter.drawText(caption, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, m_config.label);
    }
}

} // namespace quorvane
