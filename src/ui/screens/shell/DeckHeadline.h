#pragma once

#include "ui/screens/shell/DeckDisplay.h"

#include <QWidget>

namespace quorvane {

/// The first row of a deck display: the deck's name, its status badge, the title and
/// artist, and the elapsed and remaining time. A click on the badge is reported by
/// badgeClicked(); while the channel is silent the badge explains that click.
class DeckHeadline : public QWidget {
    Q_OBJECT
public:
    explicit DeckHeadline(const QString& name, QWidget* parent = nullptr);

    void show(const DeckDisplay& display);
    const DeckDisplay& display() const { return m_display; }
    QRectF badgeRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void badgeClicked();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QString m_name;
    DeckDisplay m_display;
};

} // namespace quorvane
