/*
 * Draws chevrons with QPainter and caches them as PNG files, the file name serving as the cache
 * key. path() looks for the plain file and, if it is missing, has draw() make both densities and
 * saves them.
 */
#include "ui/toolkit/IndicatorImages.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>

#include <memory>

namespace quorvane {

namespace {

QImage draw(IndicatorImages::Arrow arrow, const QColor& color, int density)
{
    QImage image(IndicatorImages::kWidth * density, IndicatorImages::kHeight * density,
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Scaling lets the shape stay in 9 × 6 units: at density 2 the image is 18 × 12 pixels, and
    // the down arrow still runs (1.5, 1.5), (4.5, 4.5), (7.5, 1.5).
    p.scale(density, density);
    // A chevron in a 9 × 6 box, its stroke clear of the edges.
    const qreal top = 1.5, bottom = IndicatorImages::kHeight - 1.5;
    const bool down = arrow == IndicatorImages::Arrow::down;
    QPainterPath chevron;
    chevron.moveTo(1.5, down ? top : bottom);
    chevron.lineTo(IndicatorImages::kWidth / 2.0, down ? bottom : top);
    chevron.lineTo(IndicatorImages::kWidth - 1.5, down ? top : bottom);
    p.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(chevron);
    return image;
}

} // namespace

QString IndicatorImages::path(Arrow arrow, const QColor& color)
{
    static const std::unique_ptr<QTemporaryDir> folder = std::make_unique<QTemporaryDir>();
    if (!folder->isValid())
        return {};
    // The colour enters the name with its alpha and without the #: opaque red gives down-ffff0000.
    const QString stem =
        folder->filePath(QStringLiteral("%1-%2")
                             .arg(arrow == Arrow::down ? QLatin1String("down") : QLatin1String("up"))
                             .arg(color.name(QColor::HexArgb).mid(1)));
    const QString file = stem + QStringLiteral(".png");
    // The plain file is saved last, so finding it means the double one was saved before it.
    if (!QFileInfo::exists(file)) {
        // The style sheet finds the double-density file beside the plain one by its name.
        if (!draw(arrow, color, 2).save(stem + QStringLiteral("@2x.png")) ||
            !draw(arrow, color, 1).save(file))
            return {};
    }
    return file;
}

} // namespace quorvane
