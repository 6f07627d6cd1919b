/*
 * Lays out, paints and hit-tests its tabs by hand, with tabRect as the one source of geometry for
 * painting, clicks and assistive technology. Clicks and arrow keys both end in setSelection, which
 * stores the value, repaints and then signals. The selection is a value and not an index, so a
 * value no tab carries leaves the strip with nothing lit.
 */
#include "ui/toolkit/RackTabBar.h"

#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackFonts.h"
#include "ui/toolkit/RackTabBarAccessible.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace quorvane {

namespace {

constexpr qreal kInset = 3;
constexpr qreal kSpacing = 3;
constexpr qreal kIcon = 12;

} // namespace

RackTabBar::RackTabBar(QVector<Tab> tabs, QVariant selection, const QColor& accent, QWidget* parent)
    : QWidget(parent), m_tabs(std::move(tabs)), m_selection(std::move(selection)), m_accent(accent),
      m_font(RackFonts::label(11, QFont::Bold))
{
    m_font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    // Done here so the accessible factory is in place before anyone can ask about a strip.
    RackTabBarAccessible::install();
}

void RackTabBar::setSelection(const QVariant& value)
{
    // Choosing the selected value again sends no signal, which also stops two strips or models
    // that follow each other from looping.
    if (value == m_selection)
        return;
    m_selection = value;
    update();
    Q_EMIT selectionChanged(value);
}

// Every tab gets the widest tab's room, and icon space is counted even for tabs without one. Three
// tabs whose longest title is 40 wide need 12 + 6 + 40 + 24 = 82 each, so 6 + 3 * 82 + 2 * 3 = 258
// in all.
QSize RackTabBar::sizeHint() const
{
    const QFontMetricsF metrics(m_font);
    qreal widest = 0;
    for (const Tab& tab : m_tabs)
        widest = std::max(widest, kIcon + 6 + metrics.horizontalAdvance(tab.title) + 24);
    const qreal w =
        2 * kInset + m_tabs.size() * widest + std::max<qsizetype>(0, m_tabs.size() - 1) * kSpacing;
    return {int(std::ceil(w)), int(std::ceil(std::max(metrics.height(), kIcon) + 16 + 2 * kInset))};
}

// Needs at least one tab, since the width is divided by their number. At width 258 with three tabs
// each is (258 - 6 - 6) / 3 = 82 wide, and the second starts at 3 + 85 = 88.
QRectF RackTabBar::tabRect(int index) const
{
    const int n = int(m_tabs.size());
    const qreal w = (width() - 2 * kInset - (n - 1) * kSpacing) / n;
    return {kInset + index * (w + kSpacing), kInset, w, height() - 2 * kInset};
}

void RackTabBar::mousePressEvent(QMouseEvent* event)
{
    // A press in the gap between tabs or on the border matches nothing and changes nothing.
    for (int i = 0; i < m_tabs.size(); ++i)
        if (tabRect(i).contains(event->position())) {
            setSelection(m_tabs[i].value);
            return;
        }
}

void RackTabBar::keyPressEvent(QKeyEvent* event)
{
    const int step = event->key() == Qt::Key_Left ? -1 : event->key() == Qt::Key_Right ? 1 : 0;
    int current = 0;
    while (current < count() && m_tabs[current].value != m_selection)
        ++current;
    // Other keys, or a selection that no tab holds, go on to the base class.
    if (step == 0 || current == count()) {
        QWidget::keyPressEvent(event);
        return;
    }
    // The ends do not wrap: Left on the first tab gives -1, which is ignored, though the key still
    // counts as handled.
    const int next = current + step;
    if (next >= 0 && next < count())
        setSelection(m_tabs[next].value);
}

void RackTabBar::paintEvent(QPaintEvent*)
{
    const SkinPalette& skin = Rack::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath strip;
    strip.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(strip, skin.steel0);
    painter.setPen(QPen(skin.hairline, 1));
    painter.drawPath(strip);

    const QFontMetricsF metrics(m_font);
    painter.setFont(m_font);
    for (int i = 0; i < m_tabs.size(); ++i) {
        const Tab& tab = m_tabs[i];
        const QRectF r = tabRect(i);
        const bool selected = tab.value == m_selection;
        if (selected) {
            QColor bottom = m_accent;
            bottom.setAlphaF(0.85);
            QLinearGradient face(r.topLeft(), r.bottomLeft());
            face.setColorAt(0, m_accent);
            face.setColorAt(1, bottom);
            QPainterPath shape;
            shape.addRoundedRect(r, 5, 5);
            painter.fillPath(shape, face);
        }
        // The selected tab's ink is the strip's own background colour, so it reads as cut out of
        // the lit face.
        const QColor ink = selected ? skin.steel0 : skin.textDim;
        const bool hasIcon = tab.icon != RackGlyph::Kind::none;
        const qreal labelWidth = (hasIcon ? kIcon + 6 : 0) + metrics.horizontalAdvance(tab.title);
        // Centres icon and title together, but never starts less than 12 from the tab's left edge.
        // A 58-wide label in an 82-wide tab starts at 41 - 29 = 12; a longer one starts there too
        // and is shortened below.
        qreal x = r.center().x() - std::min(labelWidth, r.width() - 24) / 2;
        if (hasIcon) {
            RackGlyph::paint(painter, QRectF(x, r.center().y() - kIcon / 2, kIcon, kIcon), tab.icon, ink);
            x += kIcon + 6;
        }
        painter.setPen(ink);
        const QRectF text(x, r.top(), r.right() - 12 - x, r.height());
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         metrics.elidedText(tab.title, Qt::ElideRight, text.width()));
    }
}

} // namespace quorvane
