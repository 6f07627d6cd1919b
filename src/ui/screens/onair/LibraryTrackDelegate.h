#pragma once

#include <QStyledItemDelegate>

namespace quorvane {

/// Paints one library browser row: a note, the title over the artist, the type in capitals
/// and the length; every second row shaded. Only the visible rows are painted.
class LibraryTrackDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int kRowHeight = 42;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace quorvane
