#pragma once

#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;

namespace quorvane {

/// A one-line prompt over its window (rename a pad, name a category or a clock): the
/// question, a field starting from the caller's text, Cancel and a confirming button. The
/// answer reaches `onDone` trimmed and never empty; Esc or Cancel close it without a call.
class PromptSheet : public QDialog {
    Q_OBJECT
public:
    PromptSheet(const QString& title, const QString& confirmLabel, const QString& text,
                std::function<void(const QString&)> onDone, QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }
    QPushButton* confirmButton() const { return m_confirm; }
    QPushButton* cancelButton() const { return m_cancel; }

    /// Shows a sheet over `parent` and returns at once; it deletes itself when closed.
    static PromptSheet* ask(QWidget* parent, const QString& title, const QString& confirmLabel,
                            const QString& text, std::function<void(const QString&)> onDone);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void commit();

    std::function<void(const QString&)> m_onDone;
    QLineEdit* m_field;
    QPushButton* m_cancel;
    QPushButton* m_confirm;
};

} // namespace quorvane
