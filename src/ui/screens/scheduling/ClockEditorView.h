#pragma once

#include "core/Models.h"

#include <QHash>
#include <QTimer>
#include <QUuid>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace quorvane {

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
/// The editor works on a copy of the selected clock and hands it to ClockStore::save() 0.4 s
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
    const std::optional<HourClock>& draft() const { return m_draft; }
    /// Selects a clock (or none) as a click in the list does, loading it into the editor.
    void select(std::optional<int64_t> clockID);
    /// Takes the selected clock from the store unless the working copy already equals it,
    /// after flushing the working copy.
    void loadDraft();
    /// Writes the working copy now when it differs from the store's clock.
    void flush();
    /// Writes the edit waiting for the save delay now, as the delay's end does: the edit as
    /// it stood when the delay last started, to the clock it was made on. Nothing when none
    /// waits.
    void savePending();
    /// Moves the slot at `from` to before the slot at `toOffset` (counted before the move),
    /// as a drop of a dragged row does.
    void moveSlot(int from, int toOffset);

    // The controls, for the screen's tests.
    QListWidget* clockList() const { return m_list; }
    QPushButton* newButton() const { return m_new; }
    QPushButton* duplicateButton() const { return m_duplicate; }
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* deleteAllButton() const { return m_deleteAll; }
    QPushButton* templatesButton() const { return m_templates; }
    QLineEdit* nameField() const { return m_name; }
    QPushButton* simulateButton() const { return m_simulate; }
    QPushButton* addSlotButton() const { return m_addSlot; }
    QLabel* bannerText() const { return m_bannerText; }
    LED* bannerLamp() const { return m_bannerLamp; }
    QLabel* helpText() const { return m_help; }
    QLabel* slotCount() const { return m_slotCount; }
    QLabel* emptyText() const { return m_emptyText; }
    /// The slot rows in the working copy's order.
    std::vector<SlotRow*> slotRows() const;
    /// True while the editor (not the empty notice) shows.
    bool showsEditor() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildListPanel();
    QWidget* buildEditorPanel();
    QWidget* buildEmptyPanel();
    void rebuildList();
    void refreshEditor();
    void refreshBanner();
    void syncRows();
    void refreshRows();

    void setDraft(std::optional<HourClock> draft);
    void restartSave();
    void cancelPendingSave();

    ClockSlot slotFor(const QUuid& id) const;
    void writeSlot(const QUuid& id, const ClockSlot& slot);
    void removeSlot(const QUuid& id);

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
    std::optional<HourClock> m_draft;
    /// The copy the pending save carries.
    std::optional<HourClock> m_pending;
    QTimer m_saveTimer;
    OncePerTurn* m_rowsRefresh = nullptr;

    QWidget* m_listPanel = nullptr;
    QListWidget* m_list = nullptr;
    QPushButton* m_new = nullptr;
    QPushButton* m_duplicate = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_deleteAll = nullptr;
    QPushButton* m_templates = nullptr;
    QStackedWidget* m_pages = nullptr;
    QLineEdit* m_name = nullptr;
    QPushButton* m_simulate = nullptr;
    LED* m_bannerLamp = nullptr;
    QLabel* m_bannerText = nullptr;
    QLabel* m_help = nullptr;
    QWidget* m_slotList = nullptr;
    QVBoxLayout* m_slotLayout = nullptr;
    QPushButton* m_addSlot = nullptr;
    QLabel* m_slotCount = nullptr;
    QLabel* m_emptyText = nullptr;
    QHash<QUuid, SlotRow*> m_rowByID;
    std::vector<SlotRow*> m_rows;
};

} // namespace quorvane
