/*
 * Draws a numbered key for one cart page and centres the number, together with a lamp when one is
 * lit. Selection and playing are set from outside; a press only emits clicked and does not select
 * the key by itself. Playing has no field of its own: the lamp's hidden flag is the state.
 * placeLamp and paintEvent each work out the same centred group, so their arithmetic has to change
 * together.
 */
#include "ui/screens/onair/CartPageKey.h"

#include "ui/screens/onair/CartButton.h"
#include "ui/toolkit/LED.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackFonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>

#include <cmath>

namespace quorvane {

namespace {

constexpr qreal kLamp = 5;
constexpr qreal kGap = 3;

// Shared by the size hint, the lamp's placing and the painting, so that they measure the same
// text.
QFont numberFont()
{
    return RackFonts::label(11, QFont::Black);
}

} // namespace

CartPageKey::CartPageKey(int page, QWidget* parent)
    : QAbstractButton(parent), m_page(page), m_lamp(new LED(true, Rack::current().green, kLamp, true, this))
{
    // Hidden explicitly, since a child left alone appears along with its parent, and isPlaying()
    // would then report true.
    m_lamp->hide();
    // Otherwise a press on the lamp would go to the lamp and not to the key beneath it.
    m_lamp->setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const QKeySequence key(Qt::CTRL | Qt::ALT | CartButton::keyCode(page));
    // A shortcut of the window, so the page changes wherever the focus is.
    auto* shortcut = new QShortcut(key, this);
    // Goes through click(), so keyboard and mouse reach the owner by the same clicked signal.
    connect(shortcut, &QShortcut::activated, this, &QAbstractButton::click);
    setToolTip(QStringLiteral("Cart page %1 (%2)").arg(page + 1).arg(key.toString(QKeySequence::NativeText)));
    setAccessibleName(QStringLiteral("Cart page %1").arg(page + 1));
}

void CartPageKey::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

bool CartPageKey::isPlaying() const
{
    // isHidden() rather than isVisible(): the latter is also false while the window or a parent is
    // not shown, which would misreport a lit lamp.
    return !m_lamp->isHidden();
}

void CartPageKey::setPlaying(bool playing)
{
    if (playing == isPlaying())
        return;
    m_lamp->setVisible(playing);
    placeLamp();
    // The number moves as well: with the lamp's 5 and the gap's 3 it sits 4 further right than
    // alone.
    update();
}

QSize CartPageKey::sizeHint() const
{
    // Measured for two digits whatever the page, so the keys ask for equal widths.
    const QFontMetricsF metrics(numberFont());
    return {int(std::ceil(metrics.horizontalAdvance(QStringLiteral("12")) + 2 * kLamp + 12)),
            int(std::ceil(metrics.height() + 10))};
}

QSize CartPageKey::minimumSizeHint() const
{
    return {24, sizeHint().height()};
}

void CartPageKey::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    placeLamp();
}

void CartPageKey::placeLamp()
{
    const QFontMetricsF metrics(numberFont());
    const qreal text = metrics.horizontalAdvance(QString::number(m_page + 1));
    const QSize lamp = m_lamp->sizeHint();
    const qreal left = (width() - (kLamp + kGap + text)) / 2;
    // Aligns centres, as the lamp widget's own size may differ from kLamp. In a key 50 wide with a
    // number 7 wide, the group starts at 17.5, the lamp's centre is at 20 and the number starts at
    // 25.5.
    m_lamp->setGeometry(int(std::round(left + kLamp / 2 - lamp.width() / 2.0)),
                        int(std::round(height() / 2.0 - lamp.height() / 2.0)), lamp.width(), lamp.height());
}

void CartPageKey::paintEvent(QPaintEvent*)
{
    const SkinPalette& skin = Rack::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half pixel puts the 1 wide outline on whole pixels, so it stays sharp.
    const QRectF face = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(face, 5, 5);
    painter.fillPath(shape, m_selected ? skin.cyan : skin.steel2);
    if (isDown())
        painter.fillPath(shape, QColor(0, 0, 0, 50));
    painter.setPen(QPen(skin.hairline, 1));
    painter.drawPath(shape);

    const QFont font = numberFont();
    const QFontMetricsF metrics(font);
    const QString number = QString::number(m_page + 1);
    const qreal text = metrics.horizontalAdvance(number);
    const qreal lead = isPlaying() ? kLamp + kGap : 0;
    const qreal left = (width() - (lead + text)) / 2 + lead;
    painter.setFont(font);
    painter.setPen(m_selected ? skin.steel0 : skin.textDim);
    painter.drawText(QRectF(left, 0, text + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, number);
}

} // namespace quorvane
