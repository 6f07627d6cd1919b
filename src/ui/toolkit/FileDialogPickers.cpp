/*
 * Asks the operator for files or folders, each request with a dialog of its own that lives on the
 * stack until the answer is in. A method sets the dialog up, run() shows it and waits, and the
 * methods that return one path hand the list to first(). Cancelling is no error: it comes back as
 * an empty list or as no value.
 */
#include "ui/toolkit/FileDialogPickers.h"

#include "library/LibraryStore.h"

#include <QAbstractItemView>
#include <QFileDialog>
#include <QStringList>

#include <algorithm>

namespace quorvane {

namespace {

std::optional<QString> first(const QStringList& chosen)
{
    return chosen.isEmpty() ? std::nullopt : std::optional<QString>(chosen.first());
}

// exec() holds the caller in a nested event loop. The selection is read only after acceptance,
// since a cancelled dialog may still have one.
QStringList run(QFileDialog& dialog)
{
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
}

} // namespace

QStringList FileDialogPickers::audioFiles(bool multiple)
{
    QFileDialog dialog(m_parent, audioFilesMessage());
    dialog.setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    QStringList patterns;
    for (const QString& extension : LibraryImporter::audioExtensions())
        patterns << QStringLiteral("*.") + extension;
    // Sorting makes the filter text independent of the importer's order: wav and flac become
    // "*.flac *.wav".
    std::sort(patterns.begin(), patterns.end());
    dialog.setNameFilter(QStringLiteral("Audio files (%1)").arg(patterns.join(QLatin1Char(' '))));
    return run(dialog);
}

QStringList FileDialogPickers::folders(FolderUse use)
{
    // The platform dialog picks one folder; Qt's own dialog, with its views opened to
    // extended selection, picks several.
    QFileDialog dialog(m_parent, foldersMessage(use));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::Accept, foldersKey(use));
    // The views can be found as child widgets only in Qt's own dialog, so this must follow
    // DontUseNativeDialog.
    for (auto* view : dialog.findChildren<QAbstractItemView*>())
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return run(dialog);
}

std::optional<QString> FileDialogPickers::folder()
{
    QFileDialog dialog(m_parent, folderMessage());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    return first(run(dialog));
}

std::optional<QString> FileDialogPickers::file(const QStringList& mimeTypes)
{
    QFileDialog dialog(m_parent);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // With no types given the dialog stays unfiltered.
    if (!mimeTypes.isEmpty())
        dialog.setMimeTypeFilters(mimeTypes);
    return first(run(dialog));
}

std::optional<QString> FileDialogPickers::saveTextFile(const QString& defaultName)
{
    QFileDialog dialog(m_parent, saveTextMessage());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setMimeTypeFilters({QStringLiteral("text/plain")});
    dialog.selectFile(defaultName);
    return first(run(dialog));
}

} // namespace quorvane
