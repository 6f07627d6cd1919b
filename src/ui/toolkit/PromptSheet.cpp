/*
 * Collects one line of text in a window-modal dialog and hands it to a callback. The confirming
 * button is enabled only while the trimmed field has text, and commit() checks the same condition
 * again before it calls back and accepts. Cancelling goes straight to reject(), which leaves the
 * callback alone.
 */
#include "ui/toolkit/PromptSheet.h"

#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackBackground.h"
#include "ui/toolkit/RackButtonStyle.h"
#include "ui/toolkit/RackFonts.h"
#include "ui/toolkit/RackTheme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvane {

PromptSheet::PromptSheet(const QString& title, const QString& confirmLabel, const QString& text,
                         std::function<void(const QString&)> onDone, QWidget* parent)
    : QDialog(parent), m_onDone(std::move(onDone))
{
    const SkinPalette& skin = Rack::current();
    setWindowModality(Qt::WindowModal);
    setWindowTitle(title);
    setFixedSize(360, 130);
    RackTheme::rackTinted(this, skin.amber);

    auto* question = new QLabel(title.toUpper());
    question->setFont(RackFonts::label(13, QFont::Bold));
    question->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(skin.amber.name()));

    m_field = new QLineEdit(text);
    m_field->setPlaceholderText(QStringLiteral("Name"));
    // The caller's text starts selected, so typing replaces it while Return keeps it.
    m_field->selectAll();

    m_cancel = new QPushButton(QStringLiteral("Cancel"));
    RackButtonStyle::apply(m_cancel, skin.amber, false);
    // Push buttons in a dialog are auto-default unless told otherwise, and a focused one would
    // take over as the default. Turning this off on both leaves the confirming button as the only
    // default.
    m_cancel->setAutoDefault(false);
    m_confirm = new QPushButton(confirmLabel);
    RackButtonStyle::apply(m_confirm, skin.amber, true);
    m_confirm->setAutoDefault(false);
    m_confirm->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(12);
    stack->addWidget(question);
    stack->addWidget(m_field);
    stack->addLayout(buttons);

    // Return reaches the default button from the field; Esc rejects the dialog.
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, &PromptSheet::commit);
    const auto follow = [this] { m_confirm->setEnabled(!m_field->text().trimmed().isEmpty()); };
    connect(m_field, &QLineEdit::textChanged, this, follow);
    // The field got its text before the signal was connected, so the first check is made by hand;
    // an empty starting text leaves the button disabled.
    follow();
}

// The returned pointer is good only until the sheet closes, as WA_DeleteOnClose then deletes it.
// open() does not wait for the answer, so whatever onDone captures must still be alive when the
// operator confirms.
PromptSheet* PromptSheet::ask(QWidget* parent, const QString& title, const QString& confirmLabel,
                              const QString& text, std::function<void(const QString&)> onDone)
{
    auto* sheet = new PromptSheet(title, confirmLabel, text, std::move(onDone), parent);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    return sheet;
}

void PromptSheet::commit()
{
    const QString answer = m_field->text().trimmed();
    if (answer.isEmpty())
        return;
    // The callback runs while the sheet is still open, and may be empty when the caller wants no
    // answer.
    if (m_onDone)
        m_onDone(answer);
    accept();
}

void PromptSheet::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    RackBackground::paint(painter, rect());
}

} // namespace quorvane
