#pragma once

#include "core/Models.h"

#include <QWidget>

#include <optional>

class QCheckBox;
class QComboBox;
class QPushButton;

namespace quorvane {

class LibraryStore;
class Pickers;
class WatchedFolderStore;
class WatchedFoldersButton;

/// The library toolbar's controls that bring music in: the type tag for new tracks, one-off
/// imports of files and folders, and watched folders, all into the category chosen in the
/// tree. The library reads tags and cue points in the background; this only collects the
/// operator's choices.
class LibraryImportBar : public QWidget {
    Q_OBJECT
public:
    LibraryImportBar(LibraryStore& library, WatchedFolderStore& watched, Pickers& pickers,
                     QWidget* parent = nullptr);

    /// Where imports and new watched folders go (none: no category).
    void setCategory(std::optional<int64_t> category) { m_category = category; }
    TrackType importType() const;
    void setImportType(TrackType type);
    bool mirrorFolders() const;

    void importTracks();
    void importFolders();
    void watchFolders();

private:
    LibraryStore& m_library;
    WatchedFolderStore& m_watched;
    Pickers& m_pickers;
    std::optional<int64_t> m_category;
    QComboBox* m_type;
    QCheckBox* m_mirror;
    WatchedFoldersButton* m_watchedMenu;
};

} // namespace quorvane
