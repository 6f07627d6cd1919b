/*
 * Makes the small widgets that the streaming sections build their forms from, and sets text and
 * flags on them. The factories give each widget to the parent passed in, which then owns it. The
 * show functions serve a section's refresh, where a value from the hub must reach a control
 * without being taken for the operator's edit.
 */
#include "ui/screens/streaming/FormRows.h"

#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackButtonStyle.h"
#include "ui/toolkit/RackFonts.h"
#include "ui/toolkit/RackToggleStyle.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QPushButton>

namespace quorvane::formrows {

void setTextColor(QWidget* widget, QColor color)
{
    // Labels draw their text with WindowText and line edits with Text; setting both lets one
    // function serve either.
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    widget->setPalette(p);
}

QLabel* labelCell(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFixedWidth(110);
    setTextColor(label, Rack::current().textDim);
    return label;
}

QLabel* caption(const QString& text, QColor color, QWidget* parent, qreal opacity)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(RackFonts::system(11, QFont::Normal));
    // The opacity multiplies the alpha the colour already has: 0.8 at an opacity of 0.7 gives
    // 0.56.
    color.setAlphaF(color.alphaF() * opacity);
    setTextColor(label, color);
    return label;
}

QCheckBox* toggle(const QString& text, const QColor& accent, QWidget* parent)
{
    auto* box = new QCheckBox(text, parent);
    RackToggleStyle::apply(box, accent);
    return box;
}

QPushButton* button(const QString& text, const QColor& accent, QWidget* parent, bool prominent)
{
    auto* b = new QPushButton(text, parent);
    RackButtonStyle::apply(b, accent, prominent);
    return b;
}

QLineEdit* field(const QString& placeholder, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setPlaceholderText(placeholder);
    return edit;
}

QGridLayout* grid()
{
    // Has no parent yet; the caller has to put it into a widget or layout.
    auto* g = new QGridLayout;
    g->setContentsMargins(0, 0, 0, 0);
    g->setHorizontalSpacing(12);
    g->setVerticalSpacing(8);
    g->setColumnStretch(1, 1);
    return g;
}

void showText(QLineEdit* field, const QString& text)
{
    // textChanged() still fires here, so a handler that writes settings should listen to
    // textEdited(). Equal text is skipped because setText() would clear the field's undo history.
    if (!field->hasFocus() && field->text() != text)
        field->setText(text);
}

void showFlag(QCheckBox* box, bool on)
{
    const QSignalBlocker block(box);
    box->setChecked(on);
}

} // namespace quorvane::formrows
