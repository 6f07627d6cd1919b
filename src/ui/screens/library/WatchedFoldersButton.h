#pragma once

#include <QToolButton>

namespace quorvane {

class LibraryStore;
class WatchedFolderStore;

/// The library toolbar's watched-folders menu: "Watching N" with the folders the library
/// re-scans, how often it does so, and a way to stop watching each. The menu is built each
/// time it opens, from what the stores hold then.
class WatchedFoldersButton : public QToolButton {
    Q_OBJECT
public:
    WatchedFoldersButton(LibraryStore& library, WatchedFolderStore& watched, QWidget* parent = nullptr);

    /// The choices of "Scan automatically": label and minutes (0 = manual only).
    static const std::vector<std::pair<QString, int>>& scanChoices();

private:
    void updateLabel();
    void rebuildMenu();

    LibraryStore& m_library;
    WatchedFolderStore& m_watched;
};

} // namespace quorvane
