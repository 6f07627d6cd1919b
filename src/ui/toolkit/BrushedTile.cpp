/*
 * Makes a streaked image for a tint on first request and keeps it in a hash for later ones.
 * image() looks the tint up and has draw() paint a new tile when there is none.
 */
#include "ui/toolkit/BrushedTile.h"

#include <QHash>
#include <QPainter>

#include <cstdint>

namespace quorvane {

namespace {

QHash<QString, QImage>& cache()
{
    static QHash<QString, QImage> tiles;
    return tiles;
}

// One tile per colour: two tints of equal 16-bit channels paint the same metal.
QString key(const QColor& c)
{
    return QString::number(quint64(c.rgba64()), 16);
}

} // namespace

const QImage& BrushedTile::image(const QColor& tint)
{
    auto& tiles = cache();
    const QString k = key(tint);
    auto it = tiles.find(k);
    if (it != tiles.end())
        return *it;
    QImage tile(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and a translucent tint would blend with them.
    tile.fill(Qt::transparent);
    QPainter painter(&tile);
    draw(painter, tint);
    painter.end();
    return *tiles.insert(k, tile);
}

void BrushedTile::draw(QPainter& painter, const QColor& tint)
{
    painter.fillRect(QRectF(0, 0, kWidth, kHeight), tint);
    // The seed must not be zero, because xorshift turns zero into zero for ever.
    std::uint64_t s = 88172645463325252ull;
    const auto step = [&s] {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return double(s % 1000) / 1000.0;
    };
    double x = 0;
    while (x < kWidth) {
        const double alpha = 0.02 + 0.05 * step();
        const double white = step() > 0.5 ? 1 : 0;
        painter.fillRect(QRectF(x, 0, 1, kHeight), QColor::fromRgbF(white, white, white, alpha));
        // Moves on by 1 to just under 2.6, so streaks one wide never overlap; a step of 0.5 moves
        // x by 1.8.
        x += 1 + 1.6 * step();
    }
}

} // namespace quorvane
