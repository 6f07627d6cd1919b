#pragma once

#include "core/Models.h"

#include <QAbstractButton>
#include <QPointer>

#include <functional>
#include <optional>
#include <vector>

namespace quorvane {

class LibraryStore;
class TrackChoiceList;

/// A field-like button that shows a fixed-track choice and opens the track list under
/// itself. The list offers `pool()` as it stands when it opens; a choice there is reported
/// by chosen() and closes the list, Escape or a click outside closes it with no choice.
/// The owner keeps the choice and hands it back with setSelection().
class TrackPickButton : public QAbstractButton {
    Q_OBJECT
public:
    TrackPickButton(const LibraryStore& library, std::function<std::vector<Track>()> pool,
                    QWidget* parent = nullptr);

    std::optional<int64_t> selection() const { return m_selection; }
    void setSelection(std::optional<int64_t> trackID);
    /// The face's text for the current selection.
    QString label() const;
    /// The face's colour: amber while a track is chosen (even one the library lost).
    QColor labelColor() const;
    /// The open list, or null.
    TrackChoiceList* popup() const;
    void openPopup();

    QSize sizeHint() const override;

Q_SIGNALS:
    void chosen(std::optional<int64_t> trackID);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const LibraryStore& m_library;
    std::function<std::vector<Track>()> m_pool;
    std::optional<int64_t> m_selection;
    QPointer<TrackChoiceList> m_popup;
};

} // namespace quorvane
