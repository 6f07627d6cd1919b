/*
 * Paints a queue item as one fixed-height row and answers tooltip requests for its hard-start
 * bolt. Painting works inwards from both edges: handle and time from the left, length and badges
 * from the right, and the title block gets the remaining width. The text and length helpers are
 * static and keep no state, so the queue's header can total the same lengths that the rows show.
 */
#include "ui/screens/onair/QueueRow.h"

#include "core/Clock.h"
#include "ui/screens/onair/OnAirRow.h"
#include "ui/screens/onair/QueueModel.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackBadge.h"
#include "ui/toolkit/RackFonts.h"
#include "ui/toolkit/RackGlyph.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QLocale>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace quorvane {

namespace {

// Horizontal measures of a row: kSide is the margin at both ends and kSpacing the gap between
// columns; the others are column widths.
constexpr qreal kSide = 6;
constexpr qreal kSpacing = 10;
constexpr qreal kHandle = 18;
constexpr qreal kTime = 70;
constexpr qreal kLength = 52;

QRectF inner(const QRect& row)
{
    return QRectF(row).adjusted(kSide, 3, -kSide, -3);
}

// Shared by paint() and boltRect(), so the tooltip area follows the title: 6 + 18 + 10 + 70 + 10
// puts it 114 from the row's left edge.
qreal titleLeft(const QRect& row)
{
    return inner(row).left() + kHandle + kSpacing + kTime + kSpacing;
}

} // namespace

double QueueRow::effectiveLength(const Track& track)
{
    // For a duration of 200 and a cue-in of 5, a cue-out of 180 gives 175, while a cue-out of 0 or
    // 250 is ignored and gives 195. A cue-in at or past the end would give zero or less, which the
    // floor of 0.5 replaces.
    const double end = track.cueOut > 0 && track.cueOut <= track.duration ? track.cueOut : track.duration;
    const double length = track.cueIn >= 0 ? end - track.cueIn : end;
    return std::max(0.5, length);
}

std::optional<std::pair<QString, QColor>> QueueRow::transitionBadge(const Transition& transition)
{
    const SkinPalette& skin = Rack::current();
    switch (transition.kind) {
    case Transition::Kind::crossfade:
        return std::nullopt;
    case Transition::Kind::duck:
        return std::pair{QStringLiteral("DUCK"), skin.violet};
    case Transition::Kind::sidechain:
        return std::pair{QStringLiteral("SIDE"), skin.cyan};
    case Transition::Kind::under:
        return std::pair{QStringLiteral("OVER"), skin.amber};
    case Transition::Kind::cut:
        return std::pair{QStringLiteral("CUT"), skin.red};
    }
    return std::nullopt;
}

QString QueueRow::plannedText(const std::optional<Date>& plannedStart)
{
    if (!plannedStart)
        return QStringLiteral("\u2014");
    const QLocale locale;
    QString format = locale.timeFormat(QLocale::ShortFormat);
    // Short locale formats usually leave out seconds: "h:mm AP" becomes "h:mm:ss AP". A format
    // that already has them stays as it is, so they are not shown twice.
    if (!format.contains(QLatin1Char('s')))
        format.replace(QStringLiteral("mm"), QStringLiteral("mm:ss"));
    return locale.toString(toDateTime(*plannedStart).time(), format);
}

QString QueueRow::secondLine(const QueueItem& item)
{
    return item.track.artist.isEmpty() ? item.source
                                       : item.track.artist + QStringLiteral(" \u00B7 ") + item.source;
}

QRectF QueueRow::boltRect(const QRect& row)
{
    const QRectF r = inner(row);
    // In a row 44 high the inner rectangle is 38, so this is a box of 14 by 19 in the upper half,
    // where the title line stands.
    return QRectF(titleLeft(row), r.top(), 14, r.height() / 2);
}

void QueueRow::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Drawing needs the whole QueueItem, which data() does not offer, so an index from another
    // kind of model, such as a proxy, paints nothing.
    const auto* model = qobject_cast<const QueueModel*>(index.model());
    if (!model)
        return;
    const QueueItem& item = model->item(index.row());
    const SkinPalette& skin = Rack::current();
    // The view uses one painter for its rows, so the font, pen and render hint set here must not
    // leak into the next row.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (index.row() == 0)
        OnAirRow::shade(*painter, option.rect, skin.amber, 0.10);
    else if (index.row() % 2 == 1)
        OnAirRow::shade(*painter, option.rect, skin.steel2, 0.35);
    const QRectF r = inner(option.rect);

    QColor handle = skin.textDim;
    handle.setAlphaF(0.6);
    RackGlyph::paint(*painter, QRectF(r.left() + 2, r.center().y() - 6, kHandle - 4, 12),
                     RackGlyph::Kind::grip, handle);
    const QRectF time(r.left() + kHandle + kSpacing, r.top(), kTime, r.height());
    painter->setFont(RackFonts::label(12, QFont::DemiBold));
    painter->setPen(skin.cyan);
    painter->drawText(time, Qt::AlignLeft | Qt::AlignVCenter, plannedText(item.plannedStart));

    // Right to left: the length, then the badges; the title block takes what is left.
    const QRectF length(r.right() - kLength, r.top(), kLength, r.height());
    painter->setFont(RackFonts::label(12, QFont::Medium));
    painter->setPen(skin.textPrimary);
    painter->drawText(length, Qt::AlignRight | Qt::AlignVCenter, formatTime(effectiveLength(item.track)));

    // Listed in reading order: the type, then the transition if it has a badge, then MANUAL. The
    // loop below walks the list backwards because it places badges from the right.
    std::vector<std::pair<QString, QColor>> badges{{label(item.track.type).toUpper(), skin.textDim}};
    if (const auto badge = transitionBadge(item.transition))
        badges.push_back(*badge);
    if (!item.isAuto)
        badges.emplace_back(QStringLiteral("MANUAL"), skin.cyan);
    // In a row 600 wide starting at 0, the length column begins at 542 and x at 532. A single
    // badge 40 wide is drawn at 492 and leaves x at 482, so the title block runs from 114 to 482.
    qreal x = length.left() - kSpacing;
    for (auto it = badges.rbegin(); it != badges.rend(); ++it) {
        const QSizeF size = RackBadge::naturalSize(it->first);
        x -= size.width();
        RackBadge::paint(*painter, QPointF(x, r.center().y() - size.height() / 2), it->first, it->second);
        x -= kSpacing;
    }

    const qreal left = titleLeft(option.rect);
    // Wide badges can push x past the title's left edge; the clamp then gives the block no width
    // instead of a negative one.
    OnAirRow::titleBlock(*painter, QRectF(left, r.top(), std::max<qreal>(0, x - left), r.height()),
                         item.track.title, secondLine(item), 2, item.hardAt.has_value());
    painter->restore();
}

// The height is the same for each row, as the list's uniform item sizes require: the view may
// measure one row and use the result for the rest.
QSize QueueRow::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return {option.rect.width(), kRowHeight};
}

bool QueueRow::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                         const QModelIndex& index)
{
    const auto* model = qobject_cast<const QueueModel*>(index.model());
    // The event position and the option's rectangle are both in viewport coordinates, so they
    // compare directly. Returning true keeps the base class from handling the same request.
    if (model && model->item(index.row()).hardAt && boltRect(option.rect).contains(event->pos())) {
        QToolTip::showText(event->globalPos(), QStringLiteral("Hard trigger \u2014 fires at its exact time"),
                           view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace quorvane
