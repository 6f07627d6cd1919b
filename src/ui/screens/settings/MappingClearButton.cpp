/*
 * Paints a 16 by 16 clear glyph and leaves the click handling to QAbstractButton.
 */
#include "ui/screens/settings/MappingClearButton.h"

#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackGlyph.h"

#include <QPainter>

namespace quorvane {

namespace {
constexpr int kSide = 16;
} // namespace

MappingClearButton::MappingClearButton(QWidget* parent) : QAbstractButton(parent)
{
    setFixedSize(kSide, kSide);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Clear"));
    // sizePolicy() returns a copy, so the change must be set back. Without the flag a layout would
    // close the gap of a hidden button.
    QSizePolicy policy = sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    setSizePolicy(policy);
}

QSize MappingClearButton::sizeHint() const
{
    return {kSide, kSide};
}

void MappingClearButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    RackGlyph::paint(p, QRectF(rect()), RackGlyph::Kind::xmarkCircle, Rack::current().textDim);
}

} // namespace quorvane
