#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QMessageBox;
class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace quorvane {

class ClockChoiceList;
class ClockStore;
class LibraryStore;
class Pickers;
class ScheduleGrid;
namespace ScheduleTextFormat {
struct ParseResult;
}

/// The weekly schedule of the PROGRAM tab: which clock plays in each of the 168 hours, set
/// by cell (a click opens the clock list, a secondary click a menu), by day, by hour or for
/// the whole week; an example week on the broadcast templates; and the schedule as a text
/// file, saved atomically and read back off the main thread (a regular file of at most 1 MiB
/// of strict UTF-8; the summary shows once it is read). Every change goes through the clock
/// store. Main thread.
class ScheduleView : public QWidget {
    Q_OBJECT
public:
    /// `pickers` answers the open and save choosers; none uses the platform's file dialogs.
    ScheduleView(ClockStore& store, LibraryStore& library, Pickers* pickers = nullptr,
                 QWidget* parent = nullptr);
    ~ScheduleView() override;

    /// The import's summary: `applied` cells stored, the messages of lines naming no clock,
    /// and `failed` cells the store could not write.
    static QString importSummary(int applied, const QStringList& unmatched, int failed);

    void exportSchedule();
    void importSchedule();

    /// Opens the clock list over a cell, as a click on it does.
    void pickCell(int key);
    /// The open clock list, or null.
    ClockChoiceList* picker() const;
    std::optional<int> picking() const { return m_picking; }
    /// The choices menu of a cell, a day or an hour, built as it is about to show.
    QMenu* cellMenu(int key);
    QMenu* dayMenu(int day);
    QMenu* hourMenu(int hour);

    /// True while the empty notice stands in for the grid.
    bool showsEmptyNotice() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildEmptyNotice();
    /// Fills `menu` with "— None —", a separator and every clock, each calling `choose`.
    void fillChoices(QMenu* menu, const std::function<void(std::optional<int64_t>)>& choose);
    QMenu* choicesMenu(const std::function<void(std::optional<int64_t>)>& choose);
    void writeCell(int key, std::optional<int64_t> clockID);
    void confirmExampleWeek();
    void showSummary(const QString& text);
    void applyImport(const ScheduleTextFormat::ParseResult& parsed);
    void refresh();
    void fitCells();

    ClockStore& m_store;
    LibraryStore& m_library;
    std::unique_ptr<Pickers> m_ownPickers;
    Pickers& m_pickers;
    std::optional<int> m_picking;
    QPointer<ClockChoiceList> m_popup;

    QPushButton* m_export = nullptr;
    QPushButton* m_import = nullptr;
    QPushButton* m_exampleWeek = nullptr;
    QPushButton* m_wholeWeek = nullptr;
    QStackedWidget* m_pages = nullptr;
    QScrollArea* m_area = nullptr;
    ScheduleGrid* m_grid = nullptr;
};

} // namespace quorvane
