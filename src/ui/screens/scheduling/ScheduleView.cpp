/*
 * Connects the week grid, its menus and the toolbar to the clock store. A click on the grid opens
 * a chooser, and the choice is written to the store, whose signals make the grid repaint. Import
 * and export pass the week through a text form, with the pickers giving the path and a message box
 * reporting the outcome. Without any hour clock there is nothing to choose, so a notice takes the
 * grid's place.
 */
#include "ui/screens/scheduling/ScheduleView.h"

#include "core/SafeFileWrite.h"
#include "scheduling/ClockStore.h"
#include "scheduling/ScheduleFileReader.h"
#include "scheduling/ScheduleTextFormat.h"
#include "starter/TemplateInstaller.h"
#include "ui/screens/scheduling/ClockChoiceList.h"
#include "ui/toolkit/ListWell.h"
#include "ui/screens/scheduling/ScheduleGrid.h"
#include "ui/screens/scheduling/SchedulingRules.h"
#include "ui/screens/scheduling/ScreenParts.h"
#include "ui/toolkit/FileDialogPickers.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackButtonStyle.h"
#include "ui/toolkit/RackEnvironment.h"
#include "ui/toolkit/RackFonts.h"
#include "ui/toolkit/RackGlyph.h"
#include "ui/toolkit/RackPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvane {

// A caller may pass its own pickers, which then have to outlive the view; with null the view
// creates and owns a set. m_pickers is bound to *m_ownPickers in that case, so m_ownPickers must
// be declared before it in the class.
ScheduleView::ScheduleView(ClockStore& store, LibraryStore& library, Pickers* pickers, QWidget* parent)
    : QWidget(parent), m_store(store), m_library(library),
      m_ownPickers(pickers ? nullptr : std::make_unique<FileDialogPickers>(this)),
      m_pickers(pickers ? *pickers : *m_ownPickers)
{
    const SkinPalette& skin = Rack::current();
    RackEnvironment::setPanelFill(this, true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    auto* panel = new RackPanel(QStringLiteral("Weekly Schedule"), skin.green, true, 10, this);
    outer->addWidget(panel);

    auto* content = new QWidget(panel);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    QLabel* help = ScreenParts::label(
        QStringLiteral("Pick which hour clock plays in every hour of the week. The Auto DJ follows this."),
        RackFonts::system(10, QFont::Normal), skin.textDim, content);
    help->setWordWrap(true);
    column->addWidget(help);

    auto* toolbar = new QHBoxLayout;
    toolbar->setSpacing(6);
    m_export = ScreenParts::key(QStringLiteral("Export…"), skin.cyan, false, content);
    m_export->setObjectName(QStringLiteral("exportButton"));
    m_export->setToolTip(
        QStringLiteral("Save the current schedule as a text file — a backup, or to edit by hand."));
    m_import = ScreenParts::key(QStringLiteral("Import…"), skin.cyan, false, content);
    m_import->setObjectName(QStringLiteral("importButton"));
    m_import->setToolTip(QStringLiteral(
        "Load a schedule from a text file, matching clock names to the hour clocks you already have."));
    m_exampleWeek = ScreenParts::key(QStringLiteral("Example Week…"), skin.violet, false, content);
    m_exampleWeek->setObjectName(QStringLiteral("exampleWeekButton"));
    m_wholeWeek = ScreenParts::key(QStringLiteral("Whole Week… ▾"), skin.textPrimary, false, content);
    m_wholeWeek->setObjectName(QStringLiteral("wholeWeekButton"));
    auto* wholeWeekMenu = new QMenu(m_wholeWeek);
    // The menu lives as long as its button, so it is refilled each time it opens and offers the
    // clocks that exist then.
    connect(wholeWeekMenu, &QMenu::aboutToShow, this, [this, wholeWeekMenu] {
        fillChoices(wholeWeekMenu, [this](std::optional<int64_t> id) { m_store.setWholeWeek(id); });
    });
    // setMenu() does not take ownership; the menu is deleted with the button because the button is
    // its parent.
    m_wholeWeek->setMenu(wholeWeekMenu);
    for (QPushButton* b : {m_export, m_import, m_exampleWeek, m_wholeWeek})
        toolbar->addWidget(b);
    toolbar->addStretch(1);
    column->addLayout(toolbar);

    m_pages = new QStackedWidget(content);
    m_area = new QScrollArea(content);
    m_area->setObjectName(QStringLiteral("scheduleArea"));
    // The days fit the area's width until they reach their narrowest, so the sideways bar
    // shows only then. The upright bar stays, so that it coming and going cannot change the
    // width the days are fitted to.
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_grid = new ScheduleGrid(m_store, m_area);
    m_grid->setObjectName(QStringLiteral("grid"));
    m_area->setWidget(m_grid);
    // The grid is page 0 and the notice page 1; refresh() and showsEmptyNotice() rely on this
    // order.
    m_pages->addWidget(new ListWell(m_area, m_pages));
    m_pages->addWidget(buildEmptyNotice());
    column->addWidget(m_pages, 1);
    panel->setContent(content);

    connect(m_export, &QPushButton::clicked, this, &ScheduleView::exportSchedule);
    connect(m_import, &QPushButton::clicked, this, &ScheduleView::importSchedule);
    connect(m_exampleWeek, &QPushButton::clicked, this, &ScheduleView::confirmExampleWeek);
    connect(m_grid, &ScheduleGrid::cellClicked, this, &ScheduleView::pickCell);
    connect(m_grid, &ScheduleGrid::cellMenuRequested, this,
            [this](int key, QPoint at) { cellMenu(key)->popup(at); });
    connect(m_grid, &ScheduleGrid::dayClicked, this, [this](int day) {
        dayMenu(day)->popup(m_grid->mapToGlobal(m_grid->dayHeaderRect(day).bottomLeft()));
    });
    connect(m_grid, &ScheduleGrid::hourClicked, this, [this](int hour) {
        hourMenu(hour)->popup(m_grid->mapToGlobal(m_grid->hourLabelRect(hour).bottomLeft()));
    });
    // Clocks coming or going can switch the page. Schedule changes need no connection here, since
    // the grid listens for them itself.
    connect(&m_store, &ClockStore::clocksChanged, this, &ScheduleView::refresh);
    refresh();
}

ScheduleView::~ScheduleView() = default;

QWidget* ScheduleView::buildEmptyNotice()
{
    QLabel* notice = ScreenParts::label(
        QStringLiteral("Create an hour clock first (Hour Clocks, left) — or press Apply Example Week"),
        RackFonts::system(12, QFont::Normal), Rack::current().textDim, nullptr);
    notice->setWordWrap(true);
    return ScreenParts::emptyPage(RackGlyph::Kind::calendar, {notice}, m_pages);
}

bool ScheduleView::showsEmptyNotice() const
{
    return m_pages->currentIndex() == 1;
}

void ScheduleView::refresh()
{
    m_pages->setCurrentIndex(m_store.clocks().empty() ? 1 : 0);
    m_grid->update();
}

// Measures the viewport, not the scroll area, so the upright bar's width is already taken off. It
// runs on every resize and again on showing, and setCellWidth() returns at once when the width is
// the same.
void ScheduleView::fitCells()
{
    m_grid->setCellWidth(ScheduleGrid::cellWidthFor(m_area->viewport()->width()));
}

void ScheduleView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitCells();
}

void ScheduleView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    fitCells();
}

// Clearing deletes the actions of the last opening, so entries do not pile up. "None" passes
// nullopt, which empties the hours concerned; every other entry passes a clock's id.
void ScheduleView::fillChoices(QMenu* menu, const std::function<void(std::optional<int64_t>)>& choose)
{
    menu->clear();
    menu->addAction(QStringLiteral("— None —"), this, [choose] { choose(std::nullopt); });
    menu->addSeparator();
    for (const HourClock& clock : m_store.clocks()) {
        // The id is copied because the action runs later, when the store's list may have changed
        // and a reference into it would dangle.
        const int64_t id = clock.id;
        // A menu reads "&" as the mark of a shortcut letter, so a clock name holding one is
        // escaped to show as written.
        menu->addAction(SchedulingRules::escapeMnemonic(clock.name), this, [choose, id] { choose(id); });
    }
}

// Makes a menu for one use: it is filled just before it opens and deletes itself on closing, so
// callers must not keep the pointer. One that is never opened stays until the view is destroyed.
QMenu* ScheduleView::choicesMenu(const std::function<void(std::optional<int64_t>)>& choose)
{
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(menu, &QMenu::aboutToShow, this, [this, menu, choose] { fillChoices(menu, choose); });
    return menu;
}

QMenu* ScheduleView::cellMenu(int key)
{
    return choicesMenu([this, key](std::optional<int64_t> id) { writeCell(key, id); });
}

QMenu* ScheduleView::dayMenu(int day)
{
    return choicesMenu([this, day](std::optional<int64_t> id) { m_store.setDay(id, day); });
}

QMenu* ScheduleView::hourMenu(int hour)
{
    return choicesMenu([this, hour](std::optional<int64_t> id) { m_store.setHour(id, hour); });
}

// Splits the key back into day and hour: 63 gives day 2, hour 15. The plan notice goes out only
// when the store reports the write as done, so a failed write announces nothing.
void ScheduleView::writeCell(int key, std::optional<int64_t> clockID)
{
    if (m_store.write(clockID, key / 24, key % 24))
        m_store.notifyPlanChanged();
}

void ScheduleView::pickCell(int key)
{
    // At most one list is open: an earlier one is closed before the new pick is recorded.
    if (m_popup)
        m_popup->close();
    m_picking = key;
    auto* list = new ClockChoiceList(m_store.clocks(), [this, key](std::optional<int64_t> id) {
        writeCell(key, id);
        if (m_popup)
            m_popup->close();
    });
    // A popup window closes on a click outside it, and closing deletes the list, which is what
    // ends the pick below.
    list->setWindowFlags(Qt::Popup);
    list->setAttribute(Qt::WA_DeleteOnClose);
    // Closing in any way ends the pick; a choice has been written by then.
    connect(list, &QObject::destroyed, this, [this, key] {
        // Deletion comes later than closing, so the list of one cell can be destroyed when another
        // cell is already being picked. Going from key 63 to 64, the end of list 63 finds
        // m_picking at 64 and leaves it.
        if (m_picking == key)
            m_picking.reset();
    });
    m_popup = list;
    const QRect cell = m_grid->cellRect(key / 24, key % 24);
    // QRect::bottom() is the last row inside the cell. A cell from 112 to 135 puts the list at
    // 137, one row clear of it.
    list->move(m_grid->mapToGlobal(QPoint(cell.left(), cell.bottom() + 2)));
    list->show();
    list->setFocus();
}

ClockChoiceList* ScheduleView::picker() const
{
    return m_popup.data();
}

// The box is opened without waiting for an answer, so the work is done in the button's handler.
// Cancel is the default, so pressing Enter straight away does not replace the week.
void ScheduleView::confirmExampleWeek()
{
    auto* box = new QMessageBox(this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QStringLiteral("Replace the whole weekly schedule?"));
    box->setTextFormat(Qt::PlainText);
    box->setText(QStringLiteral("Replace the whole weekly schedule?"));
    box->setInformativeText(
        QStringLiteral("Every hour of the week becomes “Music Hour”. The template clocks are "
                       "created if they don't exist yet."));
    box->setIcon(QMessageBox::Warning);
    QPushButton* apply = box->addButton(QStringLiteral("Apply Layout"), QMessageBox::DestructiveRole);
    box->setDefaultButton(box->addButton(QMessageBox::Cancel));
    connect(apply, &QPushButton::clicked, this, [this] {
        const TemplateInstaller::Result result = TemplateInstaller::install(m_library, m_store);
        // The install comes first because it supplies the clock's id. Without an id the week is
        // left as it was, since setting it to an empty value would clear all the hours.
        if (result.musicHourID)
            m_store.setWholeWeek(result.musicHourID);
    });
    box->open();
}

// Shows the outcome of an import and also the failure of an export. Plain text is set because a
// summary can hold lines from the imported file, which must not be read as markup.
void ScheduleView::showSummary(const QString& summary)
{
    auto* box = new QMessageBox(this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QStringLiteral("Schedule Import"));
    box->setTextFormat(Qt::PlainText);
    box->setText(QStringLiteral("Schedule Import"));
    box->setInformativeText(summary);
    box->addButton(QStringLiteral("OK"), QMessageBox::RejectRole);
    box->open();
}

void ScheduleView::exportSchedule()
{
    // The text is made before the file dialog opens, so the file holds the schedule as it stood
    // when the key was pressed.
    const QString text = ScheduleTextFormat::exportText(m_store.schedule(), m_store.clocks());
    const std::optional<QString> path = m_pickers.saveTextFile(QStringLiteral("Weekly Schedule.txt"));
    if (!path)
        return;
    // A returned value is the failure's text; no value means the file was written, and nothing is
    // shown then.
    if (const std::optional<QString> failure = SafeFileWrite::replace(*path, text.toUtf8()))
        showSummary(QStringLiteral("Couldn't save: ") + *failure);
}

void ScheduleView::importSchedule()
{
    const std::optional<QString> path = m_pickers.file({QStringLiteral("text/plain")});
    if (!path)
        return;
    // Names in the file are matched against the clocks passed here, and the result arrives in the
    // callback. An empty result means the file could not be read; a file that was read goes to
    // applyImport() even when some of its lines matched no clock.
    ScheduleFileReader::read(*path, m_store.clocks(), this,
                             [this](const std::optional<ScheduleTextFormat::ParseResult>& parsed) {
                                 if (parsed)
                                     applyImport(*parsed);
                                 else
                                     showSummary(QStringLiteral("Couldn't read that file."));
                             });
}

// Writes just the hours the file assigns; the others keep their clocks. All cells go to the store
// in one call and at most one notice follows, instead of one for each hour.
void ScheduleView::applyImport(const ScheduleTextFormat::ParseResult& parsed)
{
    std::vector<ClockStore::CellWrite> cells;
    cells.reserve(parsed.assignments.size());
    for (const ScheduleTextFormat::Assignment& a : parsed.assignments)
        cells.push_back({a.clockID, a.day, a.hour});
    const std::vector<bool> stored = m_store.writeEach(cells);
    // The store answers with one flag per cell. Ten cells with eight flags set give 8 applied and
    // 2 failed.
    const int applied = int(std::count(stored.begin(), stored.end(), true));
    const int failed = int(stored.size()) - applied;
    // Only stored cells change the plan: an import that stores nothing sends no notice.
    if (applied > 0)
        m_store.notifyPlanChanged();
    showSummary(importSummary(applied, parsed.unmatched, failed));
}

// Puts the report together from up to three parts. The applied count is always there, so an import
// that stored nothing says "Applied 0 hours."; unmatched lines and failed hours appear only when
// there are some.
QString ScheduleView::importSummary(int applied, const QStringList& unmatched, int failed)
{
    QString summary =
        QStringLiteral("Applied %1 hour%2.").arg(applied).arg(applied == 1 ? QString() : QStringLiteral("s"));
    if (!unmatched.isEmpty()) {
        const qsizetype u = unmatched.size();
        summary += QStringLiteral(
                       "\n\n%1 line(s) didn't match a clock you have — those hours were left as they were:\n")
                       .arg(u);
        // Lists at most 12 lines so that the box stays a usable size. With 15 unmatched, 12 are
        // shown and "…and 3 more." follows; with exactly 12 there is no such line.
        summary += unmatched.mid(0, 12).join(QLatin1Char('\n'));
        if (u > 12)
            summary += QStringLiteral("\n…and %1 more.").arg(u - 12);
    }
    if (failed > 0)
        summary += QStringLiteral("\n\n%1 hour(s) couldn't be saved.").arg(failed);
    return summary;
}

} // namespace quorvane
