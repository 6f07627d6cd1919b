#pragma once

#include <QAbstractButton>

namespace quorvane {

/// One choice of what the music does under a cart: an amber lamp, lit while it is the
/// chosen one, and its caption. The whole row, its empty space included, takes the click.
class CartMusicChoice : public QAbstractButton {
    Q_OBJECT
public:
    explicit CartMusicChoice(const QString& caption, QWidget* parent = nullptr);

    bool isLit() const { return m_lit; }
    void setLit(bool lit);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_lit = false;
};

} // namespace quorvane
