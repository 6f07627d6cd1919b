#pragma once

#include "ui/toolkit/Pickers.h"

class QWidget;

namespace quorvane {

/// The choosers as the platform's file dialogs, modal over `parent`.
class FileDialogPickers : public Pickers {
public:
    explicit FileDialogPickers(QWidget* parent = nullptr) : m_parent(parent) {}

    QStringList audioFiles(bool multiple) override;
    QStringList folders(FolderUse use) override;
    std::optional<QString> folder() override;
    std::optional<QString> file(const QStringList& mimeTypes) override;
    std::optional<QString> saveTextFile(const QString& defaultName) override;

private:
    QWidget* m_parent;
};

} // namespace quorvane
