#pragma once

#include <QString>

#include <functional>

class QMessageBox;
class QWidget;

namespace quorvane {

/// The question before a destructive step: a window-modal box with the title, the message,
/// one destructive key and Cancel (the default). `confirmed` runs only for the destructive
/// key; any other way out does nothing. The box deletes itself when it closes, and is open
/// when this returns.
QMessageBox* confirmDestructive(QWidget* parent, const QString& title, const QString& message,
                                const QString& action, std::function<void()> confirmed);

} // namespace quorvane
