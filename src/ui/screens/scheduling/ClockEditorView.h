#pragma once

#include "core/Models.h"
#include "ui/screens/scheduling/ClockDraft.h"

#include <QTimer>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QStackedWidget;

namespace quorvane {

class ClockListPanel;
class ClockSlotList;
class ClockStore;
class LED;
class LibraryStore;
class OncePerTurn;
class SlotRow;

/// The hour-clock workshop of the PROGRAM tab: the list of clocks with new, duplicate,
/// delete, delete all and the broadcast templates on the left; on the right the selected
/// clock's name, a banner saying how often the week plays it, its slots (one SlotRow each,
/// reordered by their drag handles) and the hour simulation.
///
/// The editor works on a copy of the selected clock (a ClockDraft) and hands it to ClockStore::save() 0.4 s
/// after the last change, flushing it at once before another clock is loaded, when the
/// screen hides and when it is destroyed; creating, duplicating and deleting go straight to
/// the store. A deleted clock's copy is dropped before the store hears of the deletion, so it
/// is never written back. Main thread.
class ClockEditorView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSaveDelayMs = 400;

    /// `listWidth`: the clock list's width, given by the host.
    ClockEditorView(ClockStore& store, LibraryStore& library, int listWidth, QWidget* parent = nullptr);
    ~ClockEditorView() override;

    void setListWidth(int width);

    std::optional<int64_t> selection() const { return m_selection; }
    const std::optional<HourClock>& draft() const { return m_draft.clock(); }
    /// Selects a clock (or none) as a click in the list does, loading it into the editor.
    void select(std::optional<int64_t> clockID);
    /// Writes the working copy now when it differs from the store's clock.
    void flush();
    /// Writes the edit waiting for the save delay now, as the delay's end does: the edit as
    /// it stood when the delay last started, to the clock it was made on. Nothing when none
    /// waits.
    void savePending();
    /// Moves the slot at `from` to before the slot at `toOffset` (counted before the move),
    /// as a drop of a dragged row does.
    void moveSlot(int from, int toOffset);

    /// The slot rows in the working copy's order.
    std::vector<SlotRow*> slotRows() const;
    /// True while the editor (not the empty notice) shows.
    bool showsEditor() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    /// Takes the selected clock from the store unless the working copy already equals it,
    /// after flushing the working copy.
    void loadDraft();
    QWidget* buildEditorPanel();
    QWidget* buildEmptyPanel();
    void rebuildList();
    void refreshEditor();
    void refreshBanner();
    void syncRows();
    void refreshRows();

    void setDraft(std::optional<HourClock> draft);
    /// Sets the draft an edit made; an edit with nothing to edit changes nothing.
    void applyEdit(std::optional<HourClock> edited);
    void restartSave();

    void askNewClock();
    void createClock(const QString& name);
    void duplicateSelected();
    void confirmDelete();
    void deleteSelected();
    void confirmDeleteAll();
    void deleteAll();
    void addTemplates();
    void openSimulation();

    ClockStore& m_store;
    LibraryStore& m_library;
    std::optional<int64_t> m_selection;
    ClockDraft m_draft;
    QTimer m_saveTimer;
    OncePerTurn* m_rowsRefresh = nullptr;

    ClockListPanel* m_listPanel = nullptr;
    QStackedWidget* m_pages = nullptr;
    QLineEdit* m_name = nullptr;
    LED* m_bannerLamp = nullptr;
    QLabel* m_bannerText = nullptr;
    QLabel* m_help = nullptr;
    ClockSlotList* m_slotList = nullptr;
    QLabel* m_slotCount = nullptr;
};

} // namespace quorvane
