/*
 * Draws the station's two output levels with held peaks, a dB scale and numeric maxima, all read
 * from the shared MasterMeterState at paint time. Its changed() signal leads to follow(), which
 * only renews the accessible text and schedules a repaint. The static functions turn levels into
 * positions and text, and the rectangle functions fix the layout, so painting and mouse handling
 * use the same geometry. A press and a release on the same readout form a click, which clears the
 * maxima in the state object.
 */
#include "ui/screens/shell/MasterMeterView.h"

#include "playout/MasterMeterState.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackFonts.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace quorvane {

namespace {
constexpr qreal kInset = 6;
constexpr qreal kColumnGap = 6;
constexpr qreal kRowGap = 3;
constexpr qreal kBarHeight = 9;
constexpr qreal kScaleHeight = 10;
constexpr qreal kReadoutWidth = 38;
constexpr qreal kReadoutHeight = 9.5;
constexpr int kScaleMarks[] = {-48, -36, -24, -18, -12, -6, -3, 0};

// The gradient spans the full bar, not the lit part, so a colour belongs to a dB position. The
// stop at 0.80 lies at -60 + 0.80 × 66 = -7.2 dB and the one at 0.91 at about 0 dB, where full red
// begins.
QLinearGradient meterGradient(const QRectF& bar, const SkinPalette& skin)
{
    QLinearGradient g(bar.topLeft(), bar.topRight());
    g.setColorAt(0, skin.green);
    g.setColorAt(0.62, skin.green);
    g.setColorAt(0.80, skin.amber);
    g.setColorAt(0.91, skin.red);
    g.setColorAt(1, skin.red);
    return g;
}
} // namespace

MasterMeterView::MasterMeterView(MasterMeterState& meter, QWidget* parent) : QWidget(parent), m_meter(meter)
{
    setToolTip(QStringLiteral(
        "Station output, left and right. Numbers show the highest peak — click them to reset."));
    setAccessibleName(QStringLiteral("Master output level"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&meter, &MasterMeterState::changed, this, &MasterMeterView::follow);
    follow();
}

// The range from -60 to +6 is 66 dB wide, so -27 dB gives 33 / 66 = 0.5. Levels outside the range
// are clamped to the ends, which keeps bars and markers from running past the edge.
qreal MasterMeterView::scalePosition(qreal dB)
{
    return std::clamp((dB + 60) / 66, 0.0, 1.0);
}

qreal MasterMeterView::litWidth(qreal width, qreal dB)
{
    return width * scalePosition(dB);
}

std::optional<qreal> MasterMeterView::holdMarkerX(qreal width, qreal holdDB)
{
    // Written as a negation so that a level that is not a number also gives no marker.
    if (!(holdDB > -60))
        return std::nullopt;
    // Taking off the marker's own width of 2 keeps it inside the bar: at +6 dB on a 194-point bar
    // it starts at 192. Near the left end the result would be negative, hence the floor of 0.
    return std::max<qreal>(0, width * scalePosition(holdDB) - 2);
}

QString MasterMeterView::readoutText(float maxDB)
{
    if (maxDB <= -89)
        return QStringLiteral("\u2212inf");
    // The plus flag prints a sign for positive levels and zero too, so 0 reads "+0.0" and 1.5
    // reads "+1.5".
    return QString::asprintf("%+.1f", double(maxDB));
}

QSize MasterMeterView::sizeHint() const
{
    // The height adds up to 12 + 18 + 6 + 10 = 46 points. The vertical size policy is fixed, so a
    // layout holds the meter to it.
    return {250, int(std::ceil(2 * kInset + 2 * kBarHeight + 2 * kRowGap + kScaleHeight))};
}

// The bar takes what the insets, the gap and the readout leave: a 250-point view gives 250 - 12 -
// 6 - 38 = 194. A view too narrow for them gives an empty bar, not a negative width.
QRectF MasterMeterView::barRect(int side) const
{
    const qreal w = width() - 2 * kInset - kColumnGap - kReadoutWidth;
    return {kInset, kInset + side * (kBarHeight + kRowGap), std::max<qreal>(0, w), kBarHeight};
}

// The two readouts form a block 22 points tall, centred against the 34 points of bars and scale.
// Their tops are therefore at 12 and 24.5 and do not line up with the bars.
QRectF MasterMeterView::readoutRect(int side) const
{
    const qreal column = 2 * kReadoutHeight + kRowGap;
    const qreal top = kInset + (2 * kBarHeight + 2 * kRowGap + kScaleHeight - column) / 2;
    return {width() - kInset - kReadoutWidth, top + side * (kReadoutHeight + kRowGap), kReadoutWidth,
            kReadoutHeight};
}

void MasterMeterView::follow()
{
    const auto& db = m_meter.db();
    setAccessibleDescription(QString::asprintf("Left %.0f dB, right %.0f dB", double(db[0]), double(db[1])));
    update();
}

void MasterMeterView::mousePressEvent(QMouseEvent* event)
{
    m_pressed = -1;
    for (int side = 0; side < 2; ++side)
        if (readoutRect(side).contains(event->position()))
            m_pressed = side;
}

// Resets only if the button comes up over the readout it went down on, so dragging off cancels the
// click. The remembered side is cleared in either case.
void MasterMeterView::mouseReleaseEvent(QMouseEvent* event)
{
    const int pressed = m_pressed;
    m_pressed = -1;
    if (pressed >= 0 && readoutRect(pressed).contains(event->position()))
        m_meter.resetMax();
}

void MasterMeterView::paintEvent(QPaintEvent*)
{
    const SkinPalette& skin = Rack::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    QPainterPath frame;
    frame.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    painter.fillPath(frame, skin.steel0);
    painter.setPen(QPen(skin.hairline, 1));
    painter.drawPath(frame);

    const auto& db = m_meter.db();
    const auto& hold = m_meter.holdDB();
    for (int side = 0; side < 2; ++side) {
        const QRectF bar = barRect(side);
        const qreal w = bar.width();
        // Saving here and restoring at the end of the pass confines the clip to one bar; otherwise
        // the scale and readouts drawn later would be clipped away.
        painter.save();
        QPainterPath clip;
        clip.addRoundedRect(bar, 1.5, 1.5);
        painter.setClipPath(clip);
        painter.fillRect(bar, QColor::fromRgbF(0, 0, 0, 0.65));
        const QLinearGradient gradient = meterGradient(bar, skin);
        // A faint copy of the whole gradient shows the unlit range. Opacity must return to 1
        // before the lit part is drawn over it.
        painter.setOpacity(0.14);
        painter.fillRect(bar, gradient);
        painter.setOpacity(1);
        painter.fillRect(QRectF(bar.left(), bar.top(), litWidth(w, db[side]), bar.height()), gradient);
        // This is the 0 dB line, at the same place scalePosition(0) gives. Multiplying by w first
        // keeps the division in floating point; 60 / 66 alone would be 0 in integers.
        painter.fillRect(QRectF(bar.left() + w * 60 / 66, bar.top(), 1, bar.height()),
                         QColor::fromRgbF(1, 1, 1, 0.35));
        if (const std::optional<qreal> x = holdMarkerX(w, hold[side]))
            painter.fillRect(QRectF(bar.left() + *x, bar.top(), 2, bar.height()), Qt::white);
        painter.restore();
    }

    // The scale borrows the bar's left edge and width, so each mark sits under the matching level
    // of the bars.
    const QRectF scale(kInset, kInset + 2 * (kBarHeight + kRowGap), barRect(0).width(), kScaleHeight);
    painter.setFont(RackFonts::system(7, QFont::DemiBold));
    for (int mark : kScaleMarks) {
        const QString text = mark == 0 ? QStringLiteral("0") : QString::number(mark);
        const qreal x = scale.left() + scale.width() * scalePosition(mark);
        painter.setPen(mark == 0 ? skin.textPrimary : skin.textDim);
        painter.drawText(QRectF(x - 15, scale.top(), 30, scale.height()), Qt::AlignCenter, text);
    }

    const auto& peaks = m_meter.maxDB();
    painter.setFont(RackFonts::system(8.5, QFont::Bold));
    for (int side = 0; side < 2; ++side) {
        const QRectF box = readoutRect(side);
        // Only a peak strictly above 0 dB turns the box red. A peak of 0.04 therefore reads "+0.0"
        // on red, while exactly 0 has the same text on steel.
        const bool over = peaks[side] > 0;
        QPainterPath shape;
        shape.addRoundedRect(box, 2, 2);
        painter.fillPath(shape, over ? skin.red : skin.steel2);
        painter.setPen(over ? QColor(Qt::white) : skin.textPrimary);
        painter.drawText(box, Qt::AlignCenter, readoutText(peaks[side]));
    }
}

} // namespace quorvane
