#pragma once

#include <QPixmap>
#include <QWidget>

namespace quorvane {

class ClockStore;

/// The 168 hours of the week painted as seven day columns of 24 cells, each in its
/// clock's colour, under day headers and beside hour labels; the cell of the current hour
/// is outlined in amber. It draws and tells where the operator clicked; the schedule screen
/// opens the menus and writes the cells.
class ScheduleGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMargin = 4;
    static constexpr int kLabelColumn = 60;
    static constexpr int kGap = 4;
    static constexpr int kHeaderHeight = 20;
    static constexpr int kCellHeight = 24;

    explicit ScheduleGrid(const ClockStore& store, QWidget* parent = nullptr);

    /// The cells' width for a grid area `areaWidth` points wide: 48 to 118.
    static int cellWidthFor(int areaWidth);
    void setCellWidth(int width);
    int cellWidth() const { return m_cellWidth; }

    /// Where things are, in the grid's coordinates.
    QRect cellRect(int day, int hour) const;
    QRect dayHeaderRect(int day) const;
    QRect hourLabelRect(int hour) const;

    /// The key of the cell outlined as the current hour.
    int currentKey() const;
    /// The text a cell shows: its clock's name in capitals, or "—".
    QString cellText(int key) const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void cellClicked(int key);
    void cellMenuRequested(int key, QPoint globalPos);
    void dayClicked(int day);
    void hourClicked(int hour);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void invalidate();
    void render(int currentKey);

    const ClockStore& m_store;
    int m_cellWidth = 48;
    QPixmap m_picture;
    int m_pictureKey = -1;
    bool m_stale = true;
};

} // namespace quorvane
