#pragma once

#include <QWidget>

namespace quorvane {

class NowPlayingCenter;

/// The line that names the cart on air: a red "CART" badge and the cart's title in amber,
/// shown only while the now-playing item is a cart.
class CartLine : public QWidget {
    Q_OBJECT
public:
    explicit CartLine(NowPlayingCenter& nowPlaying, QWidget* parent = nullptr);

    QString title() const { return m_title; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();

    NowPlayingCenter& m_nowPlaying;
    QString m_title;
};

} // namespace quorvane
