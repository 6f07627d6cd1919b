#pragma once

#include "carts/Cart.h"

#include <QToolButton>

#include <optional>
#include <vector>

class QMenu;

namespace quorvane {

class CartBank;

/// The "Load to Cart" pull-down beside the recorder panels' save keys: it names the next
/// empty pad and offers all 144 pads page by page, and reports the pad the operator picks
/// by padChosen(); loading the file is the host's. The items are made from the bank each
/// time the menu opens. A disabled menu does not open.
class LoadToCartMenu : public QToolButton {
    Q_OBJECT
public:
    explicit LoadToCartMenu(CartBank& bank, QWidget* parent = nullptr);

    /// The lowest pad without a file path (a name alone does not fill a pad).
    static std::optional<int> nextEmpty(const std::vector<Cart>& carts);
    /// "Next Empty Pad (Page p, Pad n)".
    static QString nextEmptyText(int slot);
    /// "Pad n — replace “name”" for a pad with a file, "Pad n (empty)" otherwise.
    static QString padText(const Cart& cart);

    /// Builds the items from the bank as they are now (the menu does it as it opens).
    void rebuild();

    QSize sizeHint() const override;

Q_SIGNALS:
    void padChosen(int slot);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont labelFont() const;

    CartBank& m_bank;
    /// The menu the button opens; its items exist once it is about to show.
    QMenu* m_menu;
};

} // namespace quorvane
