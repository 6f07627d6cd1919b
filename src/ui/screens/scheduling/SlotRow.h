#pragma once

#include "core/Models.h"
#include "ui/screens/scheduling/SchedulingRules.h"

#include <QUuid>
#include <QWidget>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSpinBox;

namespace quorvane {

class ClockStore;
class LibraryStore;
class MinSecField;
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

    // The controls, for the screen's tests.
    QLabel* numberLabel() const { return m_number; }
    QComboBox* kindPicker() const { return m_kind; }
    QComboBox* typePicker() const { return m_type; }
    QComboBox* categoryPicker() const { return m_category; }
    QComboBox* subcategoryPicker() const { return m_subcategory; }
    QLabel* trackCount() const { return m_count; }
    QPushButton* deleteButton() const { return m_delete; }
    QWidget* trackLine() const { return m_trackLine; }
    TrackPickButton* trackPicker() const { return m_track; }
    QLabel* fixedNote() const { return m_fixedNote; }
    QCheckBox* hardToggle() const { return m_hard; }
    MinSecField* hardStartField() const { return m_hardStart; }
    QLabel* nextFireLabel() const { return m_nextFire; }
    QComboBox* entryPicker() const { return m_entry; }
    QComboBox* stayPicker() const { return m_stay; }
    QSpinBox* overlapStepper() const { return m_overlap; }
    QWidget* blockLine() const { return m_blockLine; }
    TimeField* untilField() const { return m_until; }
    QCheckBox* fitToggle() const { return m_fit; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildLineOne(QLayout* column);
    void buildLineTwo(QLayout* column);
    void buildLineThree(QLayout* column);
    void buildLineFour(QLayout* column);
    /// A line whose last controls wrap onto a line of their own, under it, when the row is
    /// too narrow for the whole line at the controls' own widths, and back when it is wide
    /// enough.
    struct WrappingLine {
        QHBoxLayout* line = nullptr;
        QHBoxLayout* more = nullptr;
        std::vector<QWidget*> staying;
        std::vector<QWidget*> moving;
        /// The control the moving ones follow on the whole line.
        QWidget* after = nullptr;
        bool wrapped = false;
    };
    /// An empty line under the others, indented as they are, for a line's wrapped controls.
    QHBoxLayout* continuation(QLayout* column, int spacing);
    void fit(WrappingLine& wrap);
    void edit(const std::function<void(ClockSlot&)>& change);
    void fillCategories(const ClockSlot& slot);
    void showEntryStay(const ClockSlot& slot);
    void startDrag();
    void showNextFire();

    const LibraryStore& m_library;
    const ClockStore& m_clocks;
    QUuid m_slotID;
    Binding m_binding;
    int64_t m_clockID = 0;

    bool m_topLevelStale = true;
    std::optional<int64_t> m_subcategoriesOf;
    bool m_subcategoriesStale = true;

    WrappingLine m_lineOneWrap;
    WrappingLine m_entryLineWrap;
    WrappingLine m_blockLineWrap;
    QLabel* m_grip = nullptr;
    QPoint m_pressAt;
    QLabel* m_number = nullptr;
    QComboBox* m_kind = nullptr;
    QComboBox* m_type = nullptr;
    QComboBox* m_category = nullptr;
    QComboBox* m_subcategory = nullptr;
    QLabel* m_count = nullptr;
    QPushButton* m_delete = nullptr;
    QWidget* m_trackLine = nullptr;
    TrackPickButton* m_track = nullptr;
    QLabel* m_fixedNote = nullptr;
    QCheckBox* m_hard = nullptr;
    MinSecField* m_hardStart = nullptr;
    QLabel* m_nextFire = nullptr;
    QComboBox* m_entry = nullptr;
    QComboBox* m_stay = nullptr;
    QSpinBox* m_overlap = nullptr;
    QWidget* m_blockLine = nullptr;
    QLabel* m_untilText = nullptr;
    TimeField* m_until = nullptr;
    QCheckBox* m_fit = nullptr;
};

} // namespace quorvane
