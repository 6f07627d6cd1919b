#pragma once

#include "core/Models.h"
#include "ui/screens/scheduling/SchedulingRules.h"
#include "ui/screens/scheduling/WrappingLine.h"

#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;

namespace quorvane {

class ClockStore;
class EntryFields;
class LibraryStore;
class MinSecField;
class SlotCategoryPickers;
class TimeField;
class TrackPickButton;

/// One slot of the clock being edited: kind, type, category and subcategory with the number
/// of tracks they leave, the fixed track of an item, the hard trigger with its next firing
/// time in the weekly schedule, a block's end, and how the item enters. Every control
/// writes the whole slot through `write` at once; the editor's delayed save makes it
/// lasting, so the row never calls a store. Its drag handle reorders the rows.
class SlotRow : public QWidget {
    Q_OBJECT
public:
    /// The slot as the editor holds it now, and the way back into the editor.
    struct Binding {
        std::function<ClockSlot()> read;
        std::function<void(const ClockSlot&)> write;
        std::function<void()> remove;
    };
    /// The MIME type of a dragged row; the payload is the slot id.
    static QString mimeType();

    SlotRow(const LibraryStore& library, const ClockStore& clocks, QUuid slotID, Binding binding,
            QWidget* parent = nullptr);
    ~SlotRow() override;

    QUuid slotID() const { return m_slotID; }
    void setClockID(int64_t id) { m_clockID = id; }
    void setNumber(int number);

    /// Shows the slot as the editor holds it now. The category choices are rebuilt only
    /// when they changed, so a library change costs a track count per row.
    void refresh();
    /// The categories changed: the next refresh rebuilds the category pickers.
    void categoriesChanged();

    /// The slot's candidates: type, then subcategory or category.
    std::vector<Track> pool() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildLineOne(QLayout* column);
    void buildLineTwo(QLayout* column);
    void buildLineThree(QLayout* column);
    void buildLineFour(QLayout* column);
    void fit(WrappingLine& wrap);
    void edit(const std::function<void(ClockSlot&)>& change);
    void startDrag();
    void showNextFire();

    const LibraryStore& m_library;
    const ClockStore& m_clocks;
    QUuid m_slotID;
    Binding m_binding;
    int64_t m_clockID = 0;

    WrappingLine m_lineOneWrap;
    WrappingLine m_entryLineWrap;
    WrappingLine m_blockLineWrap;
    QLabel* m_grip = nullptr;
    QPoint m_pressAt;
    QLabel* m_number = nullptr;
    QComboBox* m_kind = nullptr;
    QComboBox* m_type = nullptr;
    std::unique_ptr<SlotCategoryPickers> m_categories;
    QLabel* m_count = nullptr;
    QPushButton* m_delete = nullptr;
    QWidget* m_trackLine = nullptr;
    TrackPickButton* m_track = nullptr;
    QLabel* m_fixedNote = nullptr;
    QCheckBox* m_hard = nullptr;
    MinSecField* m_hardStart = nullptr;
    QLabel* m_nextFire = nullptr;
    std::unique_ptr<EntryFields> m_entryFields;
    QWidget* m_blockLine = nullptr;
    QLabel* m_untilText = nullptr;
    TimeField* m_until = nullptr;
    QCheckBox* m_fit = nullptr;
};

} // namespace quorvane
