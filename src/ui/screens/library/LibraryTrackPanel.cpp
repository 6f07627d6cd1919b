/*
 * Shows the tracks of one category in a table, with a status footer and actions for queueing,
 * retyping, moving and removing them. showCategory() is the central path: it loads the model,
 * selects the picked rows again, then updates the footer and the can-remove state. Picks are kept
 * as track ids in m_selection, so they survive a reload and a change of category, while the
 * table's own selection covers just the rows on show. Menu actions that edit the library refresh
 * the table right afterwards.
 */
#include "ui/screens/library/LibraryTrackPanel.h"

#include "library/LibraryStore.h"
#include "library/WatchedFolderStore.h"
#include "scheduling/AutoDJ.h"
#include "scheduling/AutoDJRules.h"
#include "ui/screens/library/TrackTableModel.h"
#include "ui/toolkit/OncePerTurn.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackFonts.h"
#include "ui/toolkit/RackTheme.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QTableView>
#include <QVBoxLayout>

namespace quorvane {

namespace {

// Qt menus read a single "&" as a shortcut marker, so it is doubled to appear as itself: "R&B"
// becomes "R&&B".
QString plain(const QString& text)
{
    QString escaped = text;
    return escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// Changes one role in a copy of the label's palette, for all its colour groups, and leaves its
// other colours as they were.
void setTextColor(QLabel* label, QColor color)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
}

} // namespace

LibraryTrackPanel::LibraryTrackPanel(LibraryStore& library, WatchedFolderStore& watched, AutoDJ& dj,
                                     QWidget* parent)
    : QWidget(parent), m_library(library), m_watched(watched), m_dj(dj),
      m_model(new TrackTableModel(library, this)), m_table(new QTableView(this)), m_count(new QLabel(this)),
      m_spinner(new QProgressBar(this)), m_status(new QLabel(this)),
      m_refresh(new OncePerTurn([this] { showCategory(category()); }, this))
{
    const SkinPalette& skin = Rack::current();
    m_table->setObjectName("trackTable");
    m_table->setAccessibleName("Track Library");
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setDragEnabled(true);
    m_table->setDragDropMode(QAbstractItemView::DragOnly);
    m_table->setWordWrap(false);
    m_table->setTextElideMode(Qt::ElideRight);
    m_table->setShowGrid(false);
    m_table->setAlternatingRowColors(true);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(24);
    QHeaderView* header = m_table->horizontalHeader();
    header->setHighlightSections(false);
    header->setSectionResizeMode(QHeaderView::Stretch);
    const std::pair<int, int> fixed[] = {{TrackTableModel::kType, 70},
                                         {TrackTableModel::kLength, 60},
                                         {TrackTableModel::kStart, 60},
                                         {TrackTableModel::kEnd, 60}};
    // These overrides must follow the Stretch call above, which sets the mode of all columns at
    // once and would undo them.
    for (const auto& [column, width] : fixed) {
        header->setSectionResizeMode(column, QHeaderView::Fixed);
        header->resizeSection(column, width);
    }
    QPalette tablePalette = m_table->palette();
    QColor well = skin.steel0;
    well.setAlphaF(0.5);
    tablePalette.setColor(QPalette::Base, well);
    QColor alternate = skin.steel1;
    alternate.setAlphaF(0.35);
    tablePalette.setColor(QPalette::AlternateBase, alternate);
    tablePalette.setColor(QPalette::Text, skin.textPrimary);
    m_table->setPalette(tablePalette);
    RackTheme::rackTinted(m_table, skin.amber);

    m_count->setObjectName("trackCount");
    m_count->setFont(RackFonts::label(10, QFont::DemiBold));
    setTextColor(m_count, skin.textDim);
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setFixedSize(28, 6);
    m_status->setObjectName("trackStatus");
    m_status->setFont(RackFonts::label(9, QFont::DemiBold));
    auto* hint = new QLabel("START / END = SILENCE TRIMMED \u00B7 DRAG ROWS ONTO QUEUE", this);
    hint->setFont(RackFonts::label(8, QFont::DemiBold));
    QColor hintColor = skin.textDim;
    hintColor.setAlphaF(0.7);
    setTextColor(hint, hintColor);

    auto* footer = new QHBoxLayout;
    footer->setSpacing(8);
    footer->addWidget(m_count);
    footer->addWidget(m_spinner);
    footer->addWidget(m_status);
    footer->addStretch(1);
    footer->addWidget(hint);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(m_table, 1);
    layout->addLayout(footer);

    // setModel() creates the selection model, so this connection has to be made after it. Setting
    // another model later would need a new connection.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &LibraryTrackPanel::followTableSelection);
    // Queues just the row that was double-clicked, even when more rows are selected.
    connect(m_table, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { addToQueue({m_model->trackID(index.row())}); });
    connect(m_table, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QMenu* menu = menuAt(pos);
        // popup() returns at once, so the menu must delete itself. Otherwise one menu per
        // right-click would pile up as children of the table.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_table->viewport()->mapToGlobal(pos));
    });
    connect(&m_library.importer(), &LibraryImporter::importStatusChanged, this,
            &LibraryTrackPanel::updateFooter);
    connect(&m_watched, &WatchedFolderStore::scanningChanged, this, &LibraryTrackPanel::updateFooter);
    connect(&m_watched, &WatchedFolderStore::statusChanged, this, &LibraryTrackPanel::updateFooter);
    showCategory(std::nullopt);
}

void LibraryTrackPanel::showCategory(std::optional<int64_t> category)
{
    // A refresh still waiting would only repeat the load done here.
    m_refresh->cancel();
    m_model->show(category);
    // Has to follow the model's load, because rows are matched to picks by the ids now on show.
    selectShownRows();
    updateFooter();
    // Called here because selectShownRows() mutes followTableSelection(), which otherwise does
    // this after a selection change.
    noteCanRemove();
}

std::optional<int64_t> LibraryTrackPanel::category() const
{
    return m_model->category();
}

void LibraryTrackPanel::refreshSoon()
{
    m_refresh->request();
}

void LibraryTrackPanel::refreshNow()
{
    m_refresh->runNow();
}

// Carries the picks over to the table: each shown row whose id is in m_selection is selected
// across all its columns. Picks without a row here are left in the set.
void LibraryTrackPanel::selectShownRows()
{
    // Marks the change as the panel's own, so followTableSelection() does not take it for the
    // user's.
    m_selecting = true;
    QItemSelection rows;
    for (int row = 0; row < m_model->rowCount(); ++row)
        if (m_selection.contains(m_model->trackID(row)))
            rows.select(m_model->index(row, 0), m_model->index(row, TrackTableModel::kColumnCount - 1));
    // One call replaces the whole table selection; an empty set of rows simply clears it.
    m_table->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect);
    m_selecting = false;
}

// Copies the user's selection into m_selection. With picks 1, 2 and 9, rows 1, 2 and 3 on show and
// 3 newly selected alone, 1 and 2 are dropped, 9 stays and 3 is added.
void LibraryTrackPanel::followTableSelection()
{
    if (m_selecting)
        return;
    // Rows of other categories stay picked; the rows shown are as the table says.
    for (int row = 0; row < m_model->rowCount(); ++row)
        m_selection.remove(m_model->trackID(row));
    for (const QModelIndex& index : m_table->selectionModel()->selectedRows())
        m_selection.insert(m_model->trackID(index.row()));
    noteCanRemove();
}

// Leaves out picks made in other categories, so an action based on it cannot touch tracks the user
// does not see.
QSet<int64_t> LibraryTrackPanel::shownSelection() const
{
    QSet<int64_t> shown;
    for (const QModelIndex& index : m_table->selectionModel()->selectedRows())
        shown.insert(m_model->trackID(index.row()));
    return shown;
}

// Forgets the picks of all categories, not just those on show.
void LibraryTrackPanel::clearSelection()
{
    m_selection.clear();
    selectShownRows();
    noteCanRemove();
}

void LibraryTrackPanel::noteCanRemove()
{
    const bool can = m_table->selectionModel()->hasSelection();
    if (can == m_canRemove)
        return;
    // Stored before the signal goes out, so a slot that leads back here finds the new value and
    // does not cause a second signal.
    m_canRemove = can;
    Q_EMIT canRemoveChanged(can);
}

// Appends the tracks in table order by walking the rows, since a QSet has no dependable order. Ids
// without a row here, or no longer found in the library, are skipped. A track that is already
// queued is added again.
void LibraryTrackPanel::addToQueue(const QSet<int64_t>& ids)
{
    if (ids.isEmpty())
        return;
    std::vector<QueueItem> queue = m_dj.queue();
    const size_t before = queue.size();
    for (int row = 0; row < m_model->rowCount(); ++row)
        if (ids.contains(m_model->trackID(row)))
            if (const Track* t = m_library.find(m_model->trackID(row)))
                queue.push_back(autodj::operatorItem(*t));
    // An unchanged size means no id led to a track, so the queue is neither replaced nor re-timed.
    if (queue.size() == before)
        return;
    // One re-time at the end plans the same starts as one after every item.
    m_dj.setQueue(std::move(queue));
    m_dj.retimeQueue();
}

void LibraryTrackPanel::removeSelected()
{
    // Taken before the removal, because the refresh reloads the rows this selection is read from.
    const QSet<int64_t> ids = shownSelection();
    if (ids.isEmpty())
        return;
    m_library.removeTracks(ids);
    refreshNow();
    // m_selection would otherwise keep the ids of the removed tracks.
    clearSelection();
}

// Builds a new menu whose actions hold their own copy of the ids, so a later selection change does
// not alter what they act on. The caller has to see to its deletion.
QMenu* LibraryTrackPanel::menuAt(const QPoint& viewportPos)
{
    const QModelIndex clicked = m_table->indexAt(viewportPos);
    QSet<int64_t> ids;
    if (clicked.isValid()) {
        const QSet<int64_t> shown = shownSelection();
        const int64_t id = m_model->trackID(clicked.row());
        // A click inside the selection acts on all of it, a click outside on that row alone: with
        // tracks 3, 4 and 5 selected, clicking 4 gives all three and clicking 8 gives just 8. A
        // click on no row leaves the set empty.
        ids = shown.contains(id) ? shown : QSet<int64_t>{id};
    }

    auto* menu = new QMenu(m_table);
    connect(menu->addAction("Add to Queue"), &QAction::triggered, this, [this, ids] { addToQueue(ids); });
    QMenu* types = menu->addMenu("Set Type");
    for (TrackType type : kAllTrackTypes)
        connect(types->addAction(label(type)), &QAction::triggered, this, [this, ids, type] {
            m_library.setType(ids, type);
            refreshNow();
        });
    // Filled as it opens: a large library has thousands of categories, and the row menu
    // is mostly opened for something else.
    QMenu* move = menu->addMenu("Move to Category");
    connect(move, &QMenu::aboutToShow, this, [this, move, ids] {
        // aboutToShow fires each time the submenu opens, so without this check the categories
        // would be listed again on every reopening.
        if (!move->isEmpty())
            return;
        for (const CategoryChoice& choice : m_library.categoryPaths())
            connect(move->addAction(plain(choice.path)), &QAction::triggered, this,
                    [this, ids, id = choice.id] {
                        m_library.moveTracks(ids, id);
                        refreshNow();
                    });
    });
    menu->addSeparator();
    // Same steps as removeSelected(), but on the ids caught when the menu was built, which may be
    // a single row outside the selection.
    connect(menu->addAction("Remove from Library"), &QAction::triggered, this, [this, ids] {
        m_library.removeTracks(ids);
        refreshNow();
        clearSelection();
    });
    return menu;
}

// The status line has room for one message, chosen in order: a running import, a folder scan, the
// last import problem, then the watched folders' status. A problem is therefore hidden while a
// scan runs and shows once it ends. The spinner is visible for the first two cases.
void LibraryTrackPanel::updateFooter()
{
    const SkinPalette& skin = Rack::current();
    m_count->setText(QStringLiteral("%1 TRACKS").arg(m_model->rowCount()));
    const QString import = m_library.importer().importStatus();
    bool busy = false;
    QString text;
    QColor color = skin.cyan;
    if (!import.isEmpty()) {
        busy = true;
        text = import.toUpper();
        color = skin.amberDim;
    } else if (m_watched.scanning()) {
        busy = true;
        text = QStringLiteral("SCANNING WATCHED FOLDERS\u2026");
    } else if (const QString problem = m_library.importer().importProblem(); !problem.isEmpty()) {
        text = problem;
        color = skin.red;
    } else {
        text = m_watched.status();
    }
    m_spinner->setVisible(busy);
    m_status->setText(text);
    setTextColor(m_status, color);
}

} // namespace quorvane
