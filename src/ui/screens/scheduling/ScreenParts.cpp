/*
 * Builds the labels, pickers, keys and empty pages of the scheduling screens as plain Qt widgets.
 * Each function returns a new widget owned by the parent it is given, or sets up one passed in.
 * The smaller ones feed the larger: caption() goes through label(), which colours through
 * setInk(), and longPicker() starts from picker().
 */
#include "ui/screens/scheduling/ScreenParts.h"

#include "ui/screens/scheduling/SchedulingRules.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackButtonStyle.h"
#include "ui/toolkit/RackFonts.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvane::ScreenParts {

QLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    // QLabel otherwise guesses the format, and a name holding tags would be drawn as rich text.
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    setInk(l, color);
    return l;
}

QFont captionFont()
{
    return RackFonts::system(10, QFont::Normal);
}

QLabel* caption(const QString& text, const QColor& color, QWidget* parent)
{
    return label(text, captionFont(), color, parent);
}

// Changes just the text colour in a copy of the label's own palette, so its other colours are
// kept.
void setInk(QLabel* label, const QColor& color)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
}

QComboBox* picker(int minWidth, int maxWidth, const char* tint, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setMinimumWidth(minWidth);
    box->setMaximumWidth(maxWidth);
    // One with a range takes the width of its widest item within it. A fixed one keeps the
    // platform's sizing: setting a policy makes the drop-down's list window at once, which a
    // screen with many pickers would pay for whether or not one is ever opened.
    if (minWidth != maxWidth)
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    SchedulingRules::setTint(box, tint);
    return box;
}

QComboBox* longPicker(int width, const char* tint, QWidget* parent)
{
    // Equal widths make picker() leave the size policy alone, so the one set below is the only one
    // applied.
    QComboBox* box = picker(width, width, tint, parent);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return box;
}

// The first match wins, and an invalid `value` finds the first item that carries no data.
int indexOfData(const QComboBox* box, const QVariant& value)
{
    for (int i = 0; i < box->count(); ++i) {
        if (box->itemData(i) == value)
            return i;
    }
    return -1;
}

QPushButton* key(const QString& title, const QColor& accent, bool prominent, QWidget* parent)
{
    auto* button = new QPushButton(title, parent);
    // Inside a dialog, push buttons are auto-default, and Enter would press whichever has the
    // focus.
    button->setAutoDefault(false);
    RackButtonStyle::apply(button, accent, prominent);
    return button;
}

QPixmap glyph(RackGlyph::Kind kind, const QColor& color, int size)
{
    return RackGlyph::pixmap(kind, color, size);
}

QWidget* emptyPage(RackGlyph::Kind kind, std::initializer_list<QLabel*> lines, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setSpacing(8);
    // This stretch and the equal one at the end centre the contents vertically.
    column->addStretch(1);
    QColor faint = Rack::current().textDim;
    faint.setAlphaF(0.5f);
    auto* icon = new QLabel(box);
    icon->setPixmap(glyph(kind, faint, 34));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    for (QLabel* line : lines) {
        line->setAlignment(Qt::AlignCenter);
        // Adding a line to the layout makes `box` its parent, so the page owns the labels whatever
        // parent they were created with.
        column->addWidget(line);
    }
    column->addStretch(1);
    return box;
}

} // namespace quorvane::ScreenParts
