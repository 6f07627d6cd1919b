/*
 * Shows the Auto DJ's queue with its controls and turns clicks, keys, menu actions and drops into
 * calls on the Auto DJ. The view never edits the model: a removal or move copies the queue,
 * changes the copy, hands it back with setQueue and then retimes it. The display catches up
 * through queueChanged, which reloads the model and runs follow() to refresh the header and swap
 * the list with the empty state. Drops are caught by an event filter on both of these, ahead of
 * the list's own handling.
 */
#include "ui/screens/onair/QueueView.h"

#include "scheduling/AutoDJ.h"
#include "scheduling/AutoDJRules.h"
#include "ui/screens/onair/OnAirList.h"
#include "ui/screens/onair/QueueModel.h"
#include "ui/screens/onair/QueueRow.h"
#include "ui/toolkit/ListHeader.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackButtonStyle.h"
#include "ui/toolkit/RackFonts.h"
#include "ui/toolkit/RackGlyph.h"
#include "ui/toolkit/RackPanel.h"

#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvane {

namespace {

/// The list symbol of the empty queue.
class EmptyGlyph : public QWidget {
public:
    // A plain widget has no size hint, so without a fixed size the layout could squeeze the glyph
    // to nothing.
    EmptyGlyph() { setFixedSize(40, 34); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor dim = Rack::current().textDim;
        dim.setAlphaF(0.5);
        RackGlyph::paint(painter, QRectF(rect()), RackGlyph::Kind::list, dim);
    }
};

// The label is created without a parent; the layout it is added to gives it one, and with that an
// owner.
QLabel* textLabel(const QString& text, const QFont& font, QColor color, qreal opacity)
{
    auto* label = new QLabel(text);
    label->setFont(font);
    color.setAlphaF(opacity);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
    return label;
}

// Blank lines and a trailing break are skipped: "a\r\n\r\nb\n" gives two strings, and a text of
// nothing but breaks gives an empty list.
QStringList droppedStrings(const QMimeData& mime)
{
    // Several items dragged from another program arrive as one text, a line each.
    return mime.text().split(QRegularExpression(QStringLiteral("\r\n|\n|\r")), Qt::SkipEmptyParts);
}

} // namespace

// Adds the same effective lengths that the rows print, so cue points count here too: tracks of 175
// and 195 seconds give 370, and an empty queue gives 0.
double QueueView::totalSeconds(const std::vector<QueueItem>& queue)
{
    double total = 0;
    for (const QueueItem& item : queue)
        total += QueueRow::effectiveLength(item.track);
    return total;
}

QString QueueView::headerText(const std::vector<QueueItem>& queue)
{
    return QString::number(queue.size()) + QStringLiteral(" TRACKS \u00B7 ") +
           formatTime(totalSeconds(queue));
}

QueueView::QueueView(AutoDJ& dj, QWidget* parent)
    : QWidget(parent), m_dj(dj), m_model(new QueueModel(dj, this))
{
    const SkinPalette& skin = Rack::current();
    auto* panel = RackPanel::fillHost(this, QStringLiteral("Play Queue"), skin.amber);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* top = new QHBoxLayout;
    m_header = textLabel(QString(), RackFonts::label(10, QFont::DemiBold), skin.textDim, 1);
    m_header->setObjectName(QStringLiteral("header"));
    m_fill = new QPushButton(QStringLiteral("FILL"));
    m_fill->setObjectName(QStringLiteral("fillButton"));
    RackButtonStyle::apply(m_fill, skin.amber);
    m_fill->setToolTip(QStringLiteral("Add tracks from the current hour's clock"));
    m_rebuild = new QPushButton(QStringLiteral("REBUILD"));
    m_rebuild->setObjectName(QStringLiteral("rebuildButton"));
    RackButtonStyle::apply(m_rebuild, skin.amber);
    m_rebuild->setToolTip(QStringLiteral("Throw away auto-generated items and regenerate from the clock"));
    m_clear = new QPushButton(QStringLiteral("CLEAR"));
    m_clear->setObjectName(QStringLiteral("clearButton"));
    RackButtonStyle::apply(m_clear, skin.red);
    top->addWidget(m_header);
    top->addStretch(1);
    top->addWidget(m_fill);
    top->addWidget(m_rebuild);
    top->addWidget(m_clear);
    column->addLayout(top);

    m_rows = new QWidget;
    auto* rows = new QVBoxLayout(m_rows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);
    // The widths 18, 70 and 52 repeat kHandle, kTime and kLength in QueueRow.cpp, and the title
    // has no fixed width. Change both places together, or the headings drift away from the
    // columns.
    rows->addWidget(new ListHeader({{QString(), 18},
                                    {QStringLiteral("TIME"), 70},
                                    {QStringLiteral("TITLE \u00B7 ARTIST"), std::nullopt},
                                    {QStringLiteral("TYPE"), 70},
                                    {QStringLiteral("LENGTH"), 52}}));
    m_list = new OnAirList;
    m_list->setObjectName(QStringLiteral("list"));
    m_list->setModel(m_model);
    // setItemDelegate takes no ownership, so the list is made the delegate's parent to have it
    // deleted along with the list.
    m_list->setItemDelegate(new QueueRow(m_list));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setDragEnabled(true);
    m_list->setAcceptDrops(true);
    m_list->setDragDropMode(QAbstractItemView::DragDrop);
    // The filter below consumes the drags that carry text, so the list never gets to update an
    // indicator of its own.
    m_list->setDropIndicatorShown(false);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // Qt delivers an item view's drag and drop events to its viewport, so the filter has to sit
    // there and not on the list. The filter installed last runs first, which puts this one ahead
    // of the scroll area's own.
    m_list->viewport()->installEventFilter(this);
    rows->addWidget(m_list, 1);
    column->addWidget(m_rows, 1);

    m_empty = new QWidget;
    m_empty->setObjectName(QStringLiteral("emptyState"));
    // The list is hidden while the queue is empty, so the empty state has to take drops itself for
    // the first track to be dragged in.
    m_empty->setAcceptDrops(true);
    m_empty->installEventFilter(this);
    auto* empty = new QVBoxLayout(m_empty);
    empty->setSpacing(8);
    empty->addStretch(1);
    empty->addWidget(new EmptyGlyph, 0, Qt::AlignHCenter);
    empty->addWidget(
        textLabel(QStringLiteral("QUEUE IS EMPTY"), RackFonts::label(11, QFont::Bold), skin.textDim, 1), 0,
        Qt::AlignHCenter);
    auto* help = textLabel(QStringLiteral("Turn on AUTO, press Fill, or drag tracks here from the Library."),
                           RackFonts::system(11, QFont::Normal), skin.textDim, 0.7);
    help->setAlignment(Qt::AlignCenter);
    help->setWordWrap(true);
    empty->addWidget(help);
    empty->addStretch(1);
    column->addWidget(m_empty, 1);
    panel->setContent(content);

    connect(m_fill, &QPushButton::clicked, &m_dj, &AutoDJ::refill);
    connect(m_rebuild, &QPushButton::clicked, &m_dj, [this] { m_dj.rebuildAutoQueue(true); });
    connect(m_clear, &QPushButton::clicked, this, &QueueView::clear);
    connect(m_list, &QListView::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex index = m_list->indexAt(pos);
        if (!index.isValid())
            return;
        QMenu* menu = rowMenu(index.row(), this);
        // The requested position is relative to the viewport, not the list's outer frame, so it is
        // mapped from there. exec() blocks until the menu closes, and the menu is deleted
        // afterwards so that menus don't pile up under this view.
        menu->exec(m_list->viewport()->mapToGlobal(pos));
        menu->deleteLater();
    });
    for (const QKeySequence& key : {QKeySequence(QKeySequence::Delete), QKeySequence(Qt::Key_Backspace)}) {
        // The shortcut works only while the list or a child of it has focus, so Delete and
        // Backspace typed elsewhere don't remove tracks.
        auto* shortcut = new QShortcut(key, m_list, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            const QModelIndex index = m_list->currentIndex();
            if (index.isValid())
                remove(m_model->item(index.row()).id);
        });
    }
    // The model connected to this signal first, when it was built, so its rows are already
    // reloaded when follow() runs. The direct call after it sets the first state, before any
    // signal has come.
    connect(&m_dj, &AutoDJ::queueChanged, this, &QueueView::follow);
    follow();
}

// Reads the Auto DJ's queue itself, and shows exactly one of the rows and the empty state, since
// both depend on the same test.
void QueueView::follow()
{
    const std::vector<QueueItem>& queue = m_dj.queue();
    m_header->setText(headerText(queue));
    m_rows->setVisible(!queue.empty());
    m_empty->setVisible(queue.empty());
}

void QueueView::clear()
{
    // Re-timed at once, so the now-playing "next" (which the export files and stream titles
    // read) stops naming a track that is no longer queued.
    m_dj.clearQueue();
    m_dj.retimeQueue();
}

// The id may refer into the model's copy of the queue, which a reload replaces, so it must not be
// used after setQueue. An id that is no longer queued removes nothing, and the unchanged queue is
// set again.
void QueueView::remove(const QUuid& id)
{
    std::vector<QueueItem> queue = m_dj.queue();
    std::erase_if(queue, [&id](const QueueItem& item) { return item.id == id; });
    m_dj.setQueue(std::move(queue));
    m_dj.retimeQueue();
}

void QueueView::moveRow(const QUuid& id, int destination)
{
    std::vector<QueueItem> queue = m_dj.queue();
    const auto it =
        std::find_if(queue.begin(), queue.end(), [&id](const QueueItem& item) { return item.id == id; });
    // The queue can change during a drag, for instance when a track starts, so the dragged item
    // may be gone by the time it is dropped.
    if (it == queue.end())
        return;
    const int from = int(it - queue.begin());
    // The queue's size is a valid destination and means after the last row. With A B C D, moving A
    // to 3 gives index 2 once A is taken out, so B C A D; moving D to 1 needs no correction and
    // gives A D B C.
    destination = std::clamp(destination, 0, int(queue.size()));
    // Offsets count the queue before the move: dropping a row just below itself keeps it.
    const int to = destination > from ? destination - 1 : destination;
    if (to == from)
        return;
    // The item is moved out first because erase() destroys the element and invalidates `it`. The
    // insert index counts the queue without the item, which is why the erase must come before the
    // insert.
    QueueItem item = std::move(*it);
    queue.erase(it);
    queue.insert(queue.begin() + to, std::move(item));
    m_dj.setQueue(std::move(queue));
    m_dj.retimeQueue();
}

// Turns a point into an insertion offset from 0 to the row count. For row 1 at 44 to 87 the centre
// is 65, so y = 60 gives 1 and y = 70 gives 2. Blank space below the rows means the end.
int QueueView::dropRow(const QPoint& pos) const
{
    const QModelIndex index = m_list->indexAt(pos);
    if (!index.isValid())
        return m_model->rowCount();
    const QRect row = m_list->visualRect(index);
    return pos.y() < row.center().y() ? index.row() : index.row() + 1;
}

QMenu* QueueView::rowMenu(int row, QWidget* parent)
{
    // The actions keep the id and not the row, because the queue may change while the menu is open
    // and the row number would then point at another track.
    const QUuid id = m_model->item(row).id;
    auto* menu = new QMenu(parent);
    menu->addAction(QStringLiteral("Play Now"), this, [this, id] {
        // The order matters: the chosen item has to head the queue before playNext() is called.
        m_dj.moveToTop(id);
        m_dj.playNext();
    });
    menu->addAction(QStringLiteral("Move to Top"), this, [this, id] { m_dj.moveToTop(id); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Remove"), this, [this, id] { remove(id); });
    return menu;
}

bool QueueView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_list->viewport() && watched != m_empty)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // Drag-enter and drag-move events both derive from QDropEvent, so one cast serves the two
        // cases.
        auto* drag = static_cast<QDropEvent*>(event);
        if (!drag->mimeData()->hasText())
            return false;
        // The move event needs the same answer as the enter event, since Qt asks again as the
        // pointer travels.
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!drop->mimeData()->hasText())
            return false;
        // The queue's own rows move within it; every other drop is the Auto DJ's to read.
        if (drop->source() == m_list) {
            const autodj::DropPayload payload = autodj::parseDropPayload(drop->mimeData()->text());
            // The payload names the item by id, so a row that shifted during the drag is still
            // found. Text from the list that parses as something else moves nothing, though the
            // drop still counts as handled.
            if (const auto* row = std::get_if<autodj::QueuePayload>(&payload))
                moveRow(row->itemID, dropRow(drop->position().toPoint()));
        } else {
            m_dj.handleDrop(droppedStrings(*drop->mimeData()));
        }
        // Reported as a copy even for moves within the queue: after a drag that ends as a move,
        // the source view tries to remove the dragged rows itself, but moveRow() has already done
        // the whole job.
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        return true;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}

} // namespace quorvane
