#pragma once

#include <QWidget>

class QComboBox;
class QLineEdit;
class QListView;

namespace quorvane {

class AutoDJ;
class LibraryStore;
class LibraryTrackModel;
struct Track;

/// The On Air screen's "Library Feed": a category menu, a search field and the matching
/// library tracks, for finding a track during a show. A double-click on a row adds the track
/// to the end of the play queue; a row dragged onto the queue or a deck carries "track:" +
/// its id. The category and the search are the panel's own and go with it. Main thread.
class LibraryBrowserView : public QWidget {
    Q_OBJECT
public:
    LibraryBrowserView(LibraryStore& library, AutoDJ& dj, QWidget* parent = nullptr);

    LibraryTrackModel* model() const { return m_model; }

private:
    /// "All tracks", then every category by its full path; the chosen one stays chosen.
    void fillCategories();
    void chooseCategory(int index);
    /// Appends the track to the queue as an operator item and re-times the queue.
    void append(const Track& track);

    LibraryStore& m_library;
    AutoDJ& m_dj;
    LibraryTrackModel* m_model;
    QComboBox* m_categories;
    QLineEdit* m_search;
    QListView* m_list;
};

} // namespace quorvane
