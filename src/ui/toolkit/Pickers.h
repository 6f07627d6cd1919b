#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace quorvane {

/// The open and save choosers every screen uses. Each call runs a modal chooser and returns
/// what the operator picked, or nothing when they cancelled; the caller reads or writes the
/// chosen paths. Screens take a Pickers so tests can answer in their place.
class Pickers {
public:
    /// What several chosen folders are for; the chooser says it in its title and its key.
    enum class FolderUse { import, watch };

    virtual ~Pickers() = default;

    /// Audio files only ("Choose audio file(s)"); several when `multiple`.
    virtual QStringList audioFiles(bool multiple) = 0;
    /// Several folders: to import, under the key "Import", or to watch, under "Watch".
    virtual QStringList folders(FolderUse use) = 0;
    /// One folder ("Choose a folder").
    virtual std::optional<QString> folder() = 0;
    /// One file of the given MIME types.
    virtual std::optional<QString> file(const QStringList& mimeTypes) = 0;
    /// A new plain-text file whose name starts as `defaultName` ("Save schedule as text").
    virtual std::optional<QString> saveTextFile(const QString& defaultName) = 0;

    static QString audioFilesMessage() { return QStringLiteral("Choose audio file(s)"); }
    static QString foldersMessage(FolderUse use)
    {
        return use == FolderUse::watch
                   ? QStringLiteral(
                         "Choose one or more folders to watch for new music (Ctrl-click for several)")
                   : QStringLiteral("Choose one or more folders to import (Ctrl-click for several)");
    }
    static QString foldersKey(FolderUse use)
    {
        return use == FolderUse::watch ? QStringLiteral("Watch") : QStringLiteral("Import");
    }
    static QString folderMessage() { return QStringLiteral("Choose a folder"); }
    static QString saveTextMessage() { return QStringLiteral("Save schedule as text"); }
};

} // namespace quorvane
