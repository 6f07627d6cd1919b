/*
 * A button whose menu offers the cart pads as targets: the first empty one on top, then a submenu
 * for each page. The menu is rebuilt from the bank each time it is about to open, so it shows the
 * pads as they are then. A choice only emits padChosen() with the zero-based slot; loading the
 * recording is left to the receiver.
 */
#include "ui/screens/studio/LoadToCartMenu.h"

#include "carts/CartBank.h"
#include "ui/screens/studio/StudioLabels.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackFonts.h"
#include "ui/toolkit/RackGlyph.h"

#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace quorvane {

namespace {

constexpr qreal kPadX = 10;
constexpr qreal kPadY = 5;
constexpr qreal kIcon = 12;
constexpr qreal kIconGap = 5;
constexpr qreal kRadius = 5;

QString caption()
{
    return QStringLiteral("Load to Cart");
}

} // namespace

LoadToCartMenu::LoadToCartMenu(CartBank& bank, QWidget* parent)
    : QToolButton(parent), m_bank(bank), m_menu(new QMenu(this))
{
    setToolTip(QStringLiteral("Put this recording on a cart pad"));
    setAccessibleName(caption());
    setPopupMode(QToolButton::InstantPopup);
    setMenu(m_menu);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    connect(m_menu, &QMenu::aboutToShow, this, &LoadToCartMenu::rebuild);
}

// An empty path marks a free pad. The result is the position in the list, not the cart's id, and
// is nullopt when every pad is taken.
std::optional<int> LoadToCartMenu::nextEmpty(const std::vector<Cart>& carts)
{
    for (size_t i = 0; i < carts.size(); ++i)
        if (carts[i].path.isEmpty())
            return int(i);
    return std::nullopt;
}

// Slots count from 0 across pages, the text from 1 within each. With pages of 8, slot 11 would
// read page 2, pad 4.
QString LoadToCartMenu::nextEmptyText(int slot)
{
    return QStringLiteral("Next Empty Pad (Page %1, Pad %2)")
        .arg(slot / CartBank::kPageSize + 1)
        .arg(slot % CartBank::kPageSize + 1);
}

QString LoadToCartMenu::padText(const Cart& cart)
{
    const QString pad = QStringLiteral("Pad ") + QString::number(cart.id % CartBank::kPageSize + 1);
    if (cart.path.isEmpty())
        return pad + QStringLiteral(" (empty)");
    return pad + QStringLiteral(" \u2014 replace \u201C") + cart.name + QStringLiteral("\u201D");
}

void LoadToCartMenu::rebuild()
{
    m_menu->clear();
    // clear() does not delete the submenus, which are children of the menu in their own right;
    // without this loop they would pile up with each opening.
    for (QMenu* old : m_menu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
        delete old;
    const std::vector<Cart>& carts = m_bank.carts();
    if (const auto slot = nextEmpty(carts)) {
        m_menu->addAction(nextEmptyText(*slot), this, [this, s = *slot] { Q_EMIT padChosen(s); });
    } else {
        QAction* none = m_menu->addAction(QStringLiteral("No empty pads \u2014 pick one to replace"));
        none->setEnabled(false);
    }
    m_menu->addSeparator();
    // Whole pages only, which keeps every slot computed below inside the list.
    const int pages = int(carts.size()) / CartBank::kPageSize;
    for (int page = 0; page < pages; ++page) {
        auto* sub = new QMenu(QStringLiteral("Page ") + QString::number(page + 1), m_menu);
        for (int i = 0; i < CartBank::kPageSize; ++i) {
            const int slot = page * CartBank::kPageSize + i;
            // A copy, so its id can be set to the slot without touching the bank; padText() then
            // numbers the pad by the position that padChosen() reports.
            Cart cart = carts[size_t(slot)];
            cart.id = slot;
            sub->addAction(StudioLabels::literal(padText(cart)), this,
                           [this, slot] { Q_EMIT padChosen(slot); });
        }
        m_menu->addMenu(sub);
    }
}

QFont LoadToCartMenu::labelFont() const
{
    return RackFonts::system(12, QFont::DemiBold);
}

QSize LoadToCartMenu::sizeHint() const
{
    const QFontMetricsF metrics(labelFont());
    // The same paddings, icon and gap as in paintEvent(), where the caption starts at 10 + 12 + 5
    // = 27; the two must change together, or the text is cut off.
    const qreal w = kPadX + kIcon + kIconGap + metrics.horizontalAdvance(caption()) + kPadX;
    const qreal h = kPadY + std::max<qreal>(metrics.height(), kIcon) + kPadY;
    return {int(std::ceil(w)), int(std::ceil(h))};
}

void LoadToCartMenu::paintEvent(QPaintEvent*)
{
    const SkinPalette& skin = Rack::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before anything is drawn, so that background, icon and caption fade alike.
    if (!isEnabled())
        painter.setOpacity(0.45);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.fillPath(shape, isDown() ? skin.cyan.darker(115) : skin.cyan);
    const QRectF icon(kPadX, (height() - kIcon) / 2, kIcon, kIcon);
    RackGlyph::paint(painter, icon, RackGlyph::Kind::padGrid, skin.steel0);
    painter.setFont(labelFont());
    painter.setPen(skin.steel0);
    painter.drawText(QRectF(icon.right() + kIconGap, 0, width() - icon.right() - kIconGap - kPadX, height()),
                     Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, caption());
}

} // namespace quorvane
