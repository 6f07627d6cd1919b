#pragma once

#include "core/Models.h"

#include <QColor>
#include <QStyledItemDelegate>

#include <optional>
#include <utility>

namespace quorvane {

/// Paints each row of the play queue: the drag handle, the planned start, the title (after
/// a bolt for a hard start) over the artist and source, the type, the entry transition and
/// MANUAL badges, and the length. The first row, the next to play, is tinted amber; every
/// second row is shaded.
class QueueRow : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int kRowHeight = 44;

    /// The length the row shows and the header adds up: from the cue-in (0 when negative) to
    /// the cue-out (the end when it is not inside the file), at least 0.5 s.
    static double effectiveLength(const Track& track);
    /// The entry transition's badge; none for a crossfade.
    static std::optional<std::pair<QString, QColor>> transitionBadge(const Transition& transition);
    /// The planned start in the locale's time of day with seconds; "—" for none.
    static QString plannedText(const std::optional<Date>& plannedStart);
    /// "artist · source", or the source alone.
    static QString secondLine(const QueueItem& item);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    /// Where a row's bolt stands (hard starts only show it).
    static QRectF boltRect(const QRect& row);
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
};

} // namespace quorvane
