/*
 * Builds the panel and passes the operator's choices on: the menu and the search field narrow the
 * model, which resets or updates the list by itself. The model holds the chosen category, and the
 * menu is refilled from it whenever the library's categories change. A double-click takes the
 * other path, from the model's row to the end of the AutoDJ's queue.
 */
#include "ui/screens/onair/LibraryBrowserView.h"

#include "library/LibraryStore.h"
#include "scheduling/AutoDJ.h"
#include "scheduling/AutoDJRules.h"
#include "ui/screens/onair/LibraryTrackDelegate.h"
#include "ui/screens/onair/LibraryTrackModel.h"
#include "ui/screens/onair/OnAirList.h"
#include "ui/toolkit/ListHeader.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackFonts.h"
#include "ui/toolkit/RackPanel.h"
#include "ui/toolkit/RackTheme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace quorvane {

LibraryBrowserView::LibraryBrowserView(LibraryStore& library, AutoDJ& dj, QWidget* parent)
    : QWidget(parent), m_library(library), m_dj(dj), m_model(new LibraryTrackModel(library, this))
{
    const SkinPalette& skin = Rack::current();
    auto* panel = RackPanel::fillHost(this, QStringLiteral("Library Feed"), skin.violet);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* filters = new QHBoxLayout;
    m_categories = new QComboBox;
    m_categories->setObjectName(QStringLiteral("categoryMenu"));
    m_categories->setAccessibleName(QStringLiteral("Category"));
    m_categories->setMaximumWidth(240);
    m_categories->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    RackTheme::rackTinted(m_categories, skin.violet);
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("searchField"));
    m_search->setPlaceholderText(QStringLiteral("Search"));
    m_search->setAccessibleName(m_search->placeholderText());
    m_search->setMaximumWidth(180);
    m_search->setClearButtonEnabled(true);
    auto* hint = new QLabel(QStringLiteral("DRAG INTO QUEUE \u00B7 DOUBLE-CLICK TO ADD"));
    hint->setFont(RackFonts::label(9, QFont::DemiBold));
    QPalette hintPalette = hint->palette();
    hintPalette.setColor(QPalette::WindowText, skin.textDim);
    hint->setPalette(hintPalette);
    filters->addWidget(m_categories);
    filters->addWidget(m_search);
    filters->addStretch(1);
    filters->addWidget(hint);
    column->addLayout(filters);

    // The fixed widths match those LibraryTrackDelegate paints with: 22 for the note, 64 for the
    // type and 58 for the length. Change them in both places, or the headings leave their columns.
    column->addWidget(new ListHeader({{QString(), 22},
                                      {QStringLiteral("TITLE \u00B7 ARTIST"), std::nullopt},
                                      {QStringLiteral("TYPE"), 64},
                                      {QStringLiteral("LENGTH"), 58}}));

    m_list = new OnAirList;
    m_list->setObjectName(QStringLiteral("list"));
    m_list->setAccessibleName(QStringLiteral("Library Feed"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new LibraryTrackDelegate(m_list));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setDragEnabled(true);
    m_list->setDragDropMode(QAbstractItemView::DragOnly);
    m_list->setDefaultDropAction(Qt::CopyAction);
    column->addWidget(m_list, 1);
    panel->setContent(content);

    fillCategories();
    connect(&library, &LibraryStore::categoriesChanged, this, &LibraryBrowserView::fillCategories);
    // Emitted only when the operator picks an entry, not when setCurrentIndex is called, so a
    // refill never sends a category back to the model.
    connect(m_categories, &QComboBox::activated, this, &LibraryBrowserView::chooseCategory);
    connect(m_search, &QLineEdit::textChanged, m_model, &LibraryTrackModel::setSearch);
    connect(m_list, &QListView::doubleClicked, this,
            [this](const QModelIndex& index) { append(m_model->track(index.row())); });
}

void LibraryBrowserView::fillCategories()
{
    // Clearing and refilling move the current index through passing values; with signals blocked,
    // no listener sees them.
    const QSignalBlocker quiet(m_categories);
    m_categories->clear();
    m_categories->addItem(QStringLiteral("All tracks"));
    // Each id is stored as qint64, the type findData is given below. The first entry carries no
    // data, which chooseCategory reads as no category.
    for (const CategoryChoice& choice : m_library.categoryPaths())
        m_categories->addItem(choice.path, QVariant::fromValue<qint64>(choice.id));
    // Asked of the model because clear() has already lost the menu's own choice. With no category
    // chosen, index 0 selects the first entry.
    const std::optional<int64_t> chosen = m_model->category();
    // A category deleted while chosen shows no name and keeps the list empty until the
    // operator picks another.
    m_categories->setCurrentIndex(chosen ? m_categories->findData(QVariant::fromValue<qint64>(*chosen)) : 0);
}

void LibraryBrowserView::chooseCategory(int index)
{
    const QVariant id = m_categories->itemData(index);
    m_model->setCategory(id.isValid() ? std::optional<int64_t>(id.toLongLong()) : std::nullopt);
}

void LibraryBrowserView::append(const Track& track)
{
    // The queue is copied, extended and set as a whole, then re-timed last so that the new item is
    // already in it. Nothing looks for duplicates: a track added twice is queued twice.
    std::vector<QueueItem> queue = m_dj.queue();
    queue.push_back(autodj::operatorItem(track));
    m_dj.setQueue(std::move(queue));
    m_dj.retimeQueue();
}

} // namespace quorvane
