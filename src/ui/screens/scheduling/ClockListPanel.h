#pragma once

#include "core/Models.h"

#include <QWidget>

#include <optional>
#include <vector>

class QListWidget;
class QPushButton;

namespace quorvane {

/// The clock editor's left side: the list of hour clocks, each with its colour lamp and slot
/// count, and the keys under it (new, duplicate, delete, delete all, the broadcast
/// templates). It shows what it is given and announces the operator's choices; the editor
/// acts on them. Main thread.
class ClockListPanel : public QWidget {
    Q_OBJECT
public:
    explicit ClockListPanel(QWidget* parent = nullptr);

    /// Lists `clocks`, marking the one with the id `selection`, without announcing a choice.
    void setClocks(const std::vector<HourClock>& clocks, std::optional<int64_t> selection);
    /// Marks the clock with this id (none: no row) without announcing a choice.
    void setSelection(std::optional<int64_t> clockID);
    /// Duplicate and delete need a selected clock; delete all needs any clock.
    void enableKeys(bool hasSelection, bool hasClocks);

Q_SIGNALS:
    void clockChosen(int64_t clockID);
    void newClockAsked();
    void duplicateAsked();
    void deleteAsked();
    void deleteAllAsked();
    void templatesAsked();

private:
    QListWidget* m_list = nullptr;
    QPushButton* m_duplicate = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_deleteAll = nullptr;
};

} // namespace quorvane
