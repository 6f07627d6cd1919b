#pragma once

#include "core/Models.h"

#include <QFrame>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QLineEdit;
class QListView;
class QPushButton;
class QStringListModel;

namespace quorvane {

/// The track picker's popover: a search field over the tracks the caller offers (sorted by
/// title, ignoring case), the entry "Any track from that category", and one row per shown
/// track. A click hands the choice to `choose`; the list keeps nothing and writes nothing.
/// Built afresh for every opening, so each starts with an empty search.
class TrackChoiceList : public QFrame {
    Q_OBJECT
public:
    TrackChoiceList(std::vector<Track> tracks, std::function<void(std::optional<int64_t>)> choose,
                    QWidget* parent = nullptr);

    QLineEdit* searchField() const { return m_search; }
    /// The tracks shown now, in order.
    const std::vector<const Track*>& shown() const { return m_shown; }
    /// Chooses the shown row at `row` (what a click on it does).
    void chooseRow(int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void filter(const QString& search);

    std::vector<Track> m_sorted;
    /// The row text of each sorted track.
    QStringList m_texts;
    std::vector<const Track*> m_shown;
    std::function<void(std::optional<int64_t>)> m_choose;
    QLineEdit* m_search;
    QPushButton* m_any;
    QListView* m_rows;
    QStringListModel* m_model;
};

} // namespace quorvane
