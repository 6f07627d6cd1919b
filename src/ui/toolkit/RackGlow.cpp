/*
 * Renders a shape's silhouette, blurs its alpha, tints it and keeps the result in a process-wide
 * hash, so a repeated paint costs a key computation and a blit. Text goes through the same path as
 * an outline. Callers' positions are removed before the lookup and added back when blitting, which
 * lets one image serve a shape wherever it stands.
 */
#include "ui/toolkit/RackGlow.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>

#include <cmath>
#include <vector>

namespace quorvane {

namespace {

struct Entry {
    QImage image;
    int margin = 0;
};

QHash<quint64, Entry>& cache()
{
    static QHash<quint64, Entry> images;
    return images;
}

// Three box passes over the alpha channel approach a Gaussian of sigma ≈ radius / 2.
void blurAlpha(QImage& image, int box)
{
    if (box < 1)
        return;
    const int w = image.width();
    const int h = image.height();
    std::vector<int> line(std::max(w, h));
    // Blurs `count` lines of `length` pixels in place; `at` maps line and position to a pixel, so
    // one body serves rows and columns. The line is copied first because the running sum still
    // needs values that have already been overwritten.
    auto pass = [&](int count, int length, auto at) {
        for (int n = 0; n < count; ++n) {
            for (int i = 0; i < length; ++i)
                line[i] = qAlpha(*at(n, i));
            int sum = 0;
            for (int i = -box; i <= box; ++i)
                sum += (i >= 0 && i < length) ? line[i] : 0;
            for (int i = 0; i < length; ++i) {
                const int a = sum / (2 * box + 1);
                *at(n, i) = qRgba(0, 0, 0, a);
                const int out = i - box;
                const int in = i + box + 1;
                sum += (in < length ? line[in] : 0) - (out >= 0 ? line[out] : 0);
            }
        }
    };
    auto row = [&](int y, int x) { return reinterpret_cast<QRgb*>(image.scanLine(y)) + x; };
    auto col = [&](int x, int y) { return reinterpret_cast<QRgb*>(image.scanLine(y)) + x; };
    for (int k = 0; k < 3; ++k) {
        pass(h, w, row);
        pass(w, h, col);
    }
}

// FNV-1a over the shape's elements (to a hundredth of a point), the colour and the radius:
// a hit must cost far less than the blur it saves.
quint64 key(const QPainterPath& shape, const QColor& color, qreal radius)
{
    quint64 h = 1469598103934665603ull;
    const auto mix = [&h](qint64 v) {
        for (int i = 0; i < 8; ++i) {
            h ^= quint64(v >> (8 * i)) & 0xFF;
            h *= 1099511628211ull;
        }
    };
    for (int i = 0; i < shape.elementCount(); ++i) {
        const auto e = shape.elementAt(i);
        mix(int(e.type));
        // Rounding lets tiny coordinate noise share an image: 1.001 and 1.004 both mix in 100.
        mix(std::llround(e.x * 100));
        mix(std::llround(e.y * 100));
    }
    mix(color.rgba());
    mix(std::llround(radius * 100));
    return h;
}

} // namespace

const QImage& RackGlow::image(const QPainterPath& shape, const QColor& color, qreal radius, int* margin)
{
    const quint64 k = key(shape, color, radius);
    auto& images = cache();
    auto it = images.find(k);
    if (it == images.end()) {
        Entry e;
        // Room for the blur to spread: radius 6 gives a margin of 10, while three passes of box 3
        // reach 9 pixels.
        e.margin = int(std::ceil(radius * 1.5)) + 1;
        const QRectF bounds = shape.boundingRect();
        QImage mask(int(std::ceil(bounds.width())) + 2 * e.margin,
                    int(std::ceil(bounds.height())) + 2 * e.margin, QImage::Format_ARGB32);
        mask.fill(Qt::transparent);
        {
            QPainter p(&mask);
            p.setRenderHint(QPainter::Antialiasing);
            p.translate(e.margin - bounds.left(), e.margin - bounds.top());
            p.fillPath(shape, Qt::black);
        }
        blurAlpha(mask, std::max(1, int(std::lround(radius / 2))));
        QImage tinted(mask.size(), QImage::Format_ARGB32_Premultiplied);
        tinted.fill(Qt::transparent);
        {
            QPainter p(&tinted);
            p.drawImage(0, 0, mask);
            // SourceIn keeps the blurred alpha as coverage and multiplies it by the colour's own
            // alpha.
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(tinted.rect(), color);
        }
        e.image = tinted;
        it = images.insert(k, e);
    }
    if (margin)
        *margin = it->margin;
    // The reference points into the hash, so use it before another call can insert an entry.
    return it->image;
}

void RackGlow::paint(QPainter& painter, const QPainterPath& shape, const QColor& color, qreal radius,
                     QPointF offset)
{
    if (radius <= 0 || color.alpha() == 0)
        return;
    const QRectF bounds = shape.boundingRect();
    int margin = 0;
    // Moving the shape to the origin matters because the key includes coordinates; otherwise each
    // position would get its own blur.
    const QImage& img = image(shape.translated(-bounds.topLeft()), color, radius, &margin);
    painter.drawImage(bounds.topLeft() + offset - QPointF(margin, margin), img);
}

void RackGlow::paintText(QPainter& painter, const QString& text, const QFont& font, QPointF baseline,
                         const QColor& color, qreal radius)
{
    if (radius <= 0 || text.isEmpty())
        return;
    // The outline is built at the baseline origin and then moved, keeping glyph placement relative
    // to the baseline.
    QPainterPath path;
    path.addText(QPointF(0, 0), font, text);
    paint(painter, path.translated(baseline), color, radius);
}

} // namespace quorvane
