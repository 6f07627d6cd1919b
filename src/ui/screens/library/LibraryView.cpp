/*
 * Lays out the category tree beside the track panel and carries the operator's choice from one to
 * the other. A click in the tree reaches followTreeSelection, then setSelectedNode, which stores
 * the node id and passes the category on to the track panel, the import bar and the edit buttons.
 * Edits run the other way: a prompt or confirmation calls the library store, whose
 * categoriesChanged signal brings rebuildTree, which fills the tree anew and selects the stored
 * node again. m_rebuilding is set while the code itself changes the tree, so that those selection
 * changes are not taken for the operator's.
 */
#include "ui/screens/library/LibraryView.h"

#include "library/LibraryStore.h"
#include "ui/screens/library/CategoryListExport.h"
#include "ui/screens/library/LibraryImportBar.h"
#include "ui/screens/library/LibraryTrackPanel.h"
#include "ui/toolkit/FileDialogPickers.h"
#include "ui/toolkit/PromptSheet.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackButtonStyle.h"
#include "ui/toolkit/RackEnvironment.h"
#include "ui/toolkit/RackGlyph.h"
#include "ui/toolkit/RackPanel.h"
#include "ui/toolkit/RackTheme.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QStandardItemModel>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace quorvane {

namespace {

constexpr int kIDRole = Qt::UserRole + 1;

QIcon glyphIcon(RackGlyph::Kind kind, const QColor& color)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    RackGlyph::paint(painter, QRectF(4, 4, 24, 24), kind, color);
    return QIcon(pixmap);
}

/// A panel's content with 4 points around it inside the panel.
RackPanel* panel(const QString& title, const QColor& accent, QWidget* content)
{
    auto* p = new RackPanel(title, accent);
    p->setContent(content);
    p->setContentsMargins(4, 4, 4, 4);
    return p;
}

QPushButton* button(const QString& text, RackGlyph::Kind glyph, const QColor& accent, const QString& name,
                    QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    RackButtonStyle::apply(b, accent)->setGlyph(glyph);
    return b;
}

} // namespace

// Pickers given by the caller are not owned and must outlive the view. Otherwise m_pickers refers
// to *m_ownPickers, which works only because m_ownPickers is declared first in the class and so is
// initialised first.
LibraryView::LibraryView(const StationStores& stores, Pickers* pickers, QWidget* parent)
    : QWidget(parent), m_stores(stores),
      m_ownPickers(pickers ? nullptr : std::make_unique<FileDialogPickers>(this)),
      m_pickers(pickers ? *pickers : *m_ownPickers), m_treeModel(new QStandardItemModel(this)),
      m_tree(new QTreeView)
{
    setObjectName("libraryView");
    // Both panels stand the full height of the screen.
    RackEnvironment::setPanelFill(this, true);
    const SkinPalette& skin = Rack::current();

    // The category tree and its edit row.
    auto* sidebar = new QWidget;
    m_tree->setObjectName("categoryTree");
    m_tree->setAccessibleName("Category Tree");
    m_tree->setModel(m_treeModel);
    m_tree->setHeaderHidden(true);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QPalette treePalette = m_tree->palette();
    QColor well = skin.steel0;
    well.setAlphaF(0.5);
    treePalette.setColor(QPalette::Base, well);
    treePalette.setColor(QPalette::Text, skin.textPrimary);
    m_tree->setPalette(treePalette);
    RackTheme::rackTinted(m_tree, skin.violet);
    auto* addTop = button("Category", RackGlyph::Kind::plus, skin.violet, "newCategory", sidebar);
    m_sub = button("Sub", RackGlyph::Kind::plusSquares, skin.violet, "newSubcategory", sidebar);
    m_more = button(QString(), RackGlyph::Kind::ellipsisCircle, skin.violet, "categoryMenu", sidebar);
    m_more->setToolTip("Rename or delete the category");
    m_more->setAccessibleName("Category actions");
    connect(m_more, &QPushButton::clicked, this, [this] {
        // Each click makes a new menu and popup returns at once, so the menu deletes itself on
        // closing; otherwise one would be left under the button each time.
        auto* menu = new QMenu(m_more);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        connect(menu->addAction("Rename\u2026"), &QAction::triggered, this, &LibraryView::promptRename);
        connect(menu->addAction("Delete\u2026"), &QAction::triggered, this,
                &LibraryView::confirmDeleteCategory);
        menu->popup(m_more->mapToGlobal(QPoint(0, m_more->height())));
    });
    auto* editRow = new QHBoxLayout;
    editRow->setSpacing(6);
    editRow->addWidget(addTop);
    editRow->addWidget(m_sub);
    editRow->addWidget(m_more);
    editRow->addStretch(1);
    auto* sideLayout = new QVBoxLayout(sidebar);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    sideLayout->setSpacing(8);
    sideLayout->addWidget(m_tree, 1);
    sideLayout->addLayout(editRow);

    // The track area: toolbar, table, footer.
    auto* trackArea = new QWidget;
    m_importBar = new LibraryImportBar(stores.library, stores.watchedFolders, m_pickers, trackArea);
    auto* exportList = button("Export Category List\u2026", RackGlyph::Kind::share, skin.cyan,
                              "exportCategoryList", trackArea);
    exportList->setToolTip("Save every category's full path to a text file \u2014 handy for fixing an import "
                           "that had truncated names.");
    m_removeSelected =
        button("Remove Selected", RackGlyph::Kind::minusCircle, skin.red, "removeSelected", trackArea);
    // Nothing is selected at first, and canRemoveChanged comes only on a change, so the button
    // starts out disabled to match.
    m_removeSelected->setEnabled(false);
    auto* deleteLibrary =
        button("Delete Library\u2026", RackGlyph::Kind::trash, skin.red, "deleteLibrary", trackArea);
    // The toolbar is too long for one line in the narrowest window, so the library's own
    // keys stand on a second line at the trailing edge.
    auto* toolbar = new QVBoxLayout;
    toolbar->setSpacing(8);
    auto* importRow = new QHBoxLayout;
    importRow->addWidget(m_importBar);
    importRow->addStretch(1);
    auto* libraryRow = new QHBoxLayout;
    libraryRow->setSpacing(8);
    libraryRow->addStretch(1);
    libraryRow->addWidget(exportList);
    libraryRow->addWidget(m_removeSelected);
    libraryRow->addWidget(deleteLibrary);
    toolbar->addLayout(importRow);
    toolbar->addLayout(libraryRow);
    m_tracks = new LibraryTrackPanel(stores.library, stores.watchedFolders, stores.dj, trackArea);
    auto* trackLayout = new QVBoxLayout(trackArea);
    trackLayout->setContentsMargins(0, 0, 0, 0);
    trackLayout->setSpacing(10);
    trackLayout->addLayout(toolbar);
    trackLayout->addWidget(m_tracks, 1);

    RackPanel* treePanel = panel("Category Tree", skin.violet, sidebar);
    treePanel->setMinimumWidth(240);
    treePanel->setMaximumWidth(380);
    RackPanel* trackPanel = panel("Track Library", skin.amber, trackArea);
    trackPanel->setMinimumWidth(600);
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setChildrenCollapsible(false);
    split->addWidget(treePanel);
    split->addWidget(trackPanel);
    // Only the track panel gets a stretch factor, so the extra width of a wider window goes to it.
    split->setStretchFactor(1, 1);
    split->setSizes({280, 1000});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(split);

    connect(addTop, &QPushButton::clicked, this, &LibraryView::promptNewCategory);
    connect(m_sub, &QPushButton::clicked, this, &LibraryView::promptNewSubcategory);
    connect(exportList, &QPushButton::clicked, this, &LibraryView::exportCategoryList);
    connect(m_removeSelected, &QPushButton::clicked, m_tracks, &LibraryTrackPanel::removeSelected);
    connect(deleteLibrary, &QPushButton::clicked, this, &LibraryView::confirmDeleteLibrary);
    connect(m_tracks, &LibraryTrackPanel::canRemoveChanged, m_removeSelected, &QPushButton::setEnabled);
    // The tree has this selection model only since setModel was called, so the connection has to
    // come after that.
    connect(m_tree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &LibraryView::followTreeSelection);
    connect(&stores.library, &LibraryStore::categoriesChanged, this, &LibraryView::rebuildTree);
    connect(&stores.library, &LibraryStore::tracksChanged, m_tracks, &LibraryTrackPanel::refreshSoon);

    // Loads the categories the store already holds, without waiting for categoriesChanged. No node
    // is chosen yet, so updateEditRow turns off the buttons that need a category.
    rebuildTree();
    updateEditRow();
}

LibraryView::~LibraryView() = default;

// "All Tracks" is a row of the tree but no category of the store, so it becomes none here: node 0
// gives none, node 7 gives 7.
std::optional<int64_t> LibraryView::selectedCategory() const
{
    if (!m_selectedNode || *m_selectedNode == kAllTracks)
        return std::nullopt;
    return m_selectedNode;
}

// The one place that writes m_selectedNode. It is stored before the panels are told, because
// selectedCategory, which supplies the value they get, reads it.
void LibraryView::setSelectedNode(std::optional<int64_t> node)
{
    // The tree may be showing something else, so the row is selected again, but the table is not
    // reset for an unchanged node.
    if (node == m_selectedNode) {
        selectInTree(node);
        return;
    }
    m_selectedNode = node;
    selectInTree(node);
    m_tracks->showCategory(selectedCategory());
    m_importBar->setCategory(selectedCategory());
    // Without a suggestion the import type stays as the operator left it.
    if (const std::optional<TrackType> type = m_stores.library.suggestedType(selectedCategory()))
        m_importBar->setImportType(*type);
    updateEditRow();
}

void LibraryView::updateEditRow()
{
    const bool category = selectedCategory().has_value();
    m_sub->setEnabled(category);
    m_more->setEnabled(category);
}

// Goes depth first: each item joins its parent, which then owns it, before its own children are
// added. Nodes keep the store's order, and a node without children ends the recursion.
void LibraryView::appendNodes(QStandardItem* parent, const std::vector<CategoryNode>& nodes)
{
    const QIcon folder = glyphIcon(RackGlyph::Kind::list, Rack::current().violet);
    for (const CategoryNode& node : nodes) {
        auto* item = new QStandardItem(folder, node.name);
        // The cast stores the id as the same QVariant type whatever int64_t is on the platform,
        // and selectInTree searches with that type.
        item->setData(qint64(node.id), kIDRole);
        item->setEditable(false);
        parent->appendRow(item);
        if (node.children)
            appendNodes(item, *node.children);
    }
}

// Clearing the model drops the rows and with them the view's expansion and selection, so the
// expanded ids are noted first and applied to the new rows afterwards. An id that has gone finds
// no row: with 3 and 5 open and 5 deleted since, only 3 is reopened.
void LibraryView::rebuildTree()
{
    // Keep what the operator opened and chose across the rebuild, by id.
    QSet<qint64> expanded;
    std::function<void(const QModelIndex&)> collect = [&](const QModelIndex& parent) {
        for (int row = 0; row < m_treeModel->rowCount(parent); ++row) {
            const QModelIndex index = m_treeModel->index(row, 0, parent);
            if (m_tree->isExpanded(index))
                expanded.insert(index.data(kIDRole).toLongLong());
            // Closed rows are searched too, since a row can be open beneath a closed parent.
            collect(index);
        }
    };
    collect({});

    // Clearing and refilling can change the selection; with the flag set, followTreeSelection
    // ignores that and m_selectedNode survives.
    m_rebuilding = true;
    m_treeModel->clear();
    auto* all = new QStandardItem(glyphIcon(RackGlyph::Kind::noteList, Rack::current().amber), "All Tracks");
    all->setData(qint64(kAllTracks), kIDRole);
    all->setEditable(false);
    m_treeModel->appendRow(all);
    // Top-level categories become siblings of "All Tracks", below it, not its children.
    appendNodes(m_treeModel->invisibleRootItem(), m_stores.library.tree());

    std::function<void(const QModelIndex&)> reopen = [&](const QModelIndex& parent) {
        for (int row = 0; row < m_treeModel->rowCount(parent); ++row) {
            const QModelIndex index = m_treeModel->index(row, 0, parent);
            if (expanded.contains(index.data(kIDRole).toLongLong()))
                m_tree->expand(index);
            reopen(index);
        }
    };
    reopen({});
    selectInTree(m_selectedNode);
    m_rebuilding = false;
}

// Moves only the tree's highlight and leaves m_selectedNode alone. An id that has no row clears
// the highlight, just as none does.
void LibraryView::selectInTree(std::optional<int64_t> node)
{
    // rebuildTree calls this with the flag already set and clears it itself, so the former value
    // is put back at the end instead of false.
    const bool wasRebuilding = m_rebuilding;
    m_rebuilding = true;
    QModelIndex found;
    if (node) {
        const QModelIndexList hits = m_treeModel->match(m_treeModel->index(0, 0), kIDRole, qint64(*node), 1,
                                                        Qt::MatchExactly | Qt::MatchRecursive);
        if (!hits.isEmpty())
            found = hits.first();
    }
    if (found.isValid()) {
        // A row inside a closed parent cannot be seen, so its ancestors are opened first.
        for (QModelIndex up = found.parent(); up.isValid(); up = up.parent())
            m_tree->expand(up);
        m_tree->selectionModel()->setCurrentIndex(found, QItemSelectionModel::ClearAndSelect);
    } else {
        m_tree->selectionModel()->clearSelection();
    }
    m_rebuilding = wasRebuilding;
}

// Passes on only the operator's own changes. setSelectedNode selects the row again through
// selectInTree, which sets the flag, so the two do not call each other in a loop.
void LibraryView::followTreeSelection()
{
    if (m_rebuilding)
        return;
    const QModelIndexList rows = m_tree->selectionModel()->selectedRows();
    setSelectedNode(rows.isEmpty() ? std::nullopt
                                   : std::optional<int64_t>(rows.first().data(kIDRole).toLongLong()));
}

// m_prompt is a QPointer and turns null when the sheet is destroyed, so nothing has to reset it.
// The naming prompts share it, which keeps them to one open sheet at a time.
void LibraryView::promptNewCategory()
{
    if (m_prompt)
        return;
    m_prompt =
        PromptSheet::ask(this, "New top-level category", "Create", QString(),
                         [this](const QString& name) { m_stores.library.addCategory(name, std::nullopt); });
}

// The parent is fixed when the sheet opens, so the name goes under the category in the title even
// if another row is chosen meanwhile.
void LibraryView::promptNewSubcategory()
{
    const std::optional<int64_t> parent = selectedCategory();
    if (m_prompt || !parent)
        return;
    const QString title = QStringLiteral("New subcategory in \u201C") + m_stores.library.path(parent) +
                          QStringLiteral("\u201D");
    m_prompt = PromptSheet::ask(this, title, "Create", QString(), [this, parent](const QString& name) {
        // The new category is chosen only if the store returned an id. The tree may be rebuilt
        // before or after this, as rebuildTree selects m_selectedNode again.
        if (const std::optional<int64_t> id = m_stores.library.addCategory(name, parent))
            setSelectedNode(id);
    });
}

void LibraryView::promptRename()
{
    const std::optional<int64_t> category = selectedCategory();
    if (m_prompt || !category)
        return;
    QString current;
    for (const LibraryCategory& c : m_stores.library.categories())
        if (c.id == *category)
            current = c.name;
    m_prompt =
        PromptSheet::ask(this, "Rename category", "Rename", current, [this, category](const QString& name) {
            m_stores.library.renameCategory(*category, name);
        });
}

// Returns at once; onConfirm runs later, and only if the destructive button is clicked. The box
// deletes itself on closing, so the returned pointer must not be used after that.
QMessageBox* LibraryView::confirm(const QString& title, const QString& message, const QString& action,
                                  std::function<void()> onConfirm)
{
    auto* box = new QMessageBox(QMessageBox::Warning, title, title, QMessageBox::Cancel, this);
    box->setInformativeText(message);
    QPushButton* destroy = box->addButton(action, QMessageBox::DestructiveRole);
    // The Return key then cancels, so a stray key press deletes nothing.
    box->setDefaultButton(QMessageBox::Cancel);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(destroy, &QPushButton::clicked, this, std::move(onConfirm));
    box->open();
    return box;
}

void LibraryView::confirmDeleteCategory()
{
    const std::optional<int64_t> category = selectedCategory();
    if (!category)
        return;
    confirm(QStringLiteral("Delete \u201C") + m_stores.library.path(category) + QStringLiteral("\u201D?"),
            "Tracks are kept in the library and become uncategorised.",
            "Delete Category and Its Subcategories", [this, category] {
                // The id is the one named in the question. Dropping the choice afterwards sets the
                // table back to the whole library and turns off the category buttons.
                m_stores.library.deleteCategory(*category);
                setSelectedNode(std::nullopt);
            });
}

void LibraryView::confirmDeleteLibrary()
{
    confirm("Delete the entire library?",
            "This removes every track and category from the app. Your audio files on disk are not touched.",
            "Delete All Tracks and Categories", [this] {
                m_stores.library.deleteEntireLibrary();
                setSelectedNode(std::nullopt);
                // The selection outlives a change of category, so setSelectedNode does not empty
                // it and the deleted tracks' ids are cleared here.
                m_tracks->clearSelection();
            });
}

void LibraryView::exportCategoryList()
{
    // Made before the chooser opens, so the file holds the category paths as they were at the
    // click.
    const QString text = CategoryListExport::text(m_stores.library.categoryPaths());
    const std::optional<QString> target = m_pickers.saveTextFile(CategoryListExport::defaultFileName());
    if (!target)
        return;
    // A returned text means failure; a successful save shows no message.
    if (const std::optional<QString> error = CategoryListExport::write(*target, text)) {
        auto* alert = new QMessageBox(QMessageBox::Warning, "Export Category List",
                                      QStringLiteral("Couldn't save: ") + *error, QMessageBox::Ok, this);
        alert->setAttribute(Qt::WA_DeleteOnClose);
        alert->open();
    }
}

} // namespace quorvane
