/*
 * Turns Return and loss of focus into one signal, and ignores values from outside while the box
 * has the focus.
 */
#include "ui/toolkit/CommitLineEdit.h"

#include "ui/toolkit/RackFonts.h"

namespace quorvane {

CommitLineEdit::CommitLineEdit(int width, QWidget* parent) : QLineEdit(parent)
{
    setFixedWidth(width);
    setAlignment(Qt::AlignCenter);
    setFont(RackFonts::system(12, QFont::Normal));
    connect(this, &QLineEdit::returnPressed, this, &CommitLineEdit::committed);
}

void CommitLineEdit::showValue(const QString& text)
{
    if (!hasFocus())
        setText(text);
}

void CommitLineEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // Return followed by leaving the box emits twice, so a receiver must accept the same text
    // again.
    Q_EMIT committed();
}

} // namespace quorvane
