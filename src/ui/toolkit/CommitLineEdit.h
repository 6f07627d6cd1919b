#pragma once

#include <QLineEdit>

namespace quorvane {

/// A line edit that reports an entry on Return and whenever it loses the focus, also when
/// the text did not change (QLineEdit::editingFinished skips unchanged text, and the time
/// fields store the same value again then). The number boxes of the time fields use
/// it without a validator, so any text can be typed and a rejected one snaps back.
class CommitLineEdit : public QLineEdit {
    Q_OBJECT
public:
    /// `width` in points; the text is centred in monospaced digits.
    explicit CommitLineEdit(int width, QWidget* parent = nullptr);

    /// Shows `text` unless the operator is typing in the box.
    void showValue(const QString& text);

Q_SIGNALS:
    void committed();

protected:
    void focusOutEvent(QFocusEvent* event) override;
};

} // namespace quorvane
