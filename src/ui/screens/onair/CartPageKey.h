#pragma once

#include <QAbstractButton>

namespace quorvane {

class LED;

/// One of the cart wall's twelve page keys: the page number, lit cyan while its page is
/// shown, with a pulsing green lamp while any pad of that page plays. Ctrl+Alt with the
/// page's key selects it.
class CartPageKey : public QAbstractButton {
    Q_OBJECT
public:
    explicit CartPageKey(int page, QWidget* parent = nullptr);

    int page() const { return m_page; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    bool isPlaying() const;
    void setPlaying(bool playing);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeLamp();

    int m_page;
    bool m_selected = false;
    LED* m_lamp;
};

} // namespace quorvane
