#pragma once

#include <QVector>
#include <QWidget>

#include <optional>

namespace quorvane {

/// The header row above a list: one title per column, fixed-width columns at their width
/// and flexible ones sharing what is left. Titles sit at the leading edge, except that a
/// fixed-width last column is aligned to the trailing edge (it usually holds times).
class ListHeader : public QWidget {
    Q_OBJECT
public:
    struct Column {
        QString title;
        std::optional<qreal> width;
    };

    explicit ListHeader(QVector<Column> columns, QWidget* parent = nullptr);

    /// Where each column's title goes, and how it is aligned there.
    QVector<QRectF> columnRects() const;
    QVector<Qt::Alignment> alignments() const;
    QFont font() const { return m_font; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVector<Column> m_columns;
    QFont m_font;
};

} // namespace quorvane
