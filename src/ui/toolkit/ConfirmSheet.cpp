/*
 * Opens a warning box without waiting for the answer, which arrives later through a stored
 * callback. Whatever that callback captures must therefore stay valid until the box closes.
 */
#include "ui/toolkit/ConfirmSheet.h"

#include <QAbstractButton>
#include <QMessageBox>

namespace quorvane {

QMessageBox* confirmDestructive(QWidget* parent, const QString& title, const QString& message,
                                const QString& action, std::function<void()> confirmed)
{
    auto* box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(title);
    // Names or messages that contain markup characters appear as written.
    box->setTextFormat(Qt::PlainText);
    box->setText(title);
    box->setInformativeText(message);
    box->setIcon(QMessageBox::Warning);
    box->addButton(action, QMessageBox::DestructiveRole);
    box->setDefaultButton(box->addButton(QMessageBox::Cancel));
    // With the box as context the connection ends when the box is destroyed, so the captured
    // pointer does not outlive it.
    QObject::connect(box, &QMessageBox::buttonClicked, box,
                     [box, confirmed = std::move(confirmed)](QAbstractButton* button) {
                         if (box->buttonRole(button) == QMessageBox::DestructiveRole)
                             confirmed();
                     });
    box->open();
    return box;
}

} // namespace quorvane
