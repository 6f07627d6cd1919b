#include "ui/screens/scheduling/ClockEditorView.h"

#include "core/Clock.h"
#include "library/LibraryStore.h"
#include "scheduling/ClockStore.h"
#include "starter/TemplateInstaller.h"
#include "ui/screens/scheduling/ListWell.h"
#include "ui/screens/scheduling/SchedulingRules.h"
#include "ui/screens/scheduling/SimulationView.h"
#include "ui/screens/scheduling/ScreenParts.h"
#include "ui/screens/scheduling/SlotRow.h"
#include "ui/toolkit/ConfirmSheet.h"
#include "ui/toolkit/LED.h"
#include "ui/toolkit/OncePerTurn.h"
#include "ui/toolkit/PromptSheet.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackButtonStyle.h"
#include "ui/toolkit/RackEnvironment.h"
#include "ui/toolkit/RackFonts.h"
#include "ui/toolkit/RackGlyph.h"
#include "ui/toolkit/RackPanel.h"

#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvane {

namespace {

/// A slot as "Add Slot" and the new-clock action make it.
ClockSlot defaultSlot(SlotKind kind = SlotKind::item)
{
    ClockSlot slot;
    slot.kind = kind;
    return slot;
}

/// Wraps a panel in the 4-point margin the screens keep around their panels.
QWidget* padded(QWidget* panel, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(panel);
    return box;
}

/// A one-point rule in the skin's hairline colour.
class Divider : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Rack::current().hairline); }
};

} // namespace

ClockEditorView::ClockEditorView(ClockStore& store, LibraryStore& library, int listWidth, QWidget* parent)
    : QWidget(parent), m_store(store), m_library(library)
{
    setStyleSheet(SchedulingRules::tintStyleSheet(Rack::current()));
    RackEnvironment::setPanelFill(this, true);
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(kSaveDelayMs);
    connect(&m_saveTimer, &QTimer::timeout, this, &ClockEditorView::savePending);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_listPanel = buildListPanel();
    row->addWidget(m_listPanel);
    auto* divider = new Divider(this);
    divider->setFixedWidth(1);
    row->addWidget(divider);
    m_pages = new QStackedWidget(this);
    m_pages->addWidget(buildEditorPanel());
    m_pages->addWidget(buildEmptyPanel());
    row->addWidget(m_pages, 1);
    setListWidth(listWidth);

    connect(&m_store, &ClockStore::clocksChanged, this, [this] {
        rebuildList();
        refreshBanner();
    });
    connect(&m_store, &ClockStore::scheduleChanged, this, [this] {
        refreshBanner();
        refreshRows();
    });
    // Each row counts its pool again; an import's many announcements in one turn need one count.
    m_rowsRefresh = new OncePerTurn([this] { refreshRows(); }, this);
    connect(&m_library, &LibraryStore::tracksChanged, m_rowsRefresh, &OncePerTurn::request);
    connect(&m_library, &LibraryStore::categoriesChanged, this, [this] {
        for (SlotRow* row : m_rows)
            row->categoriesChanged();
        refreshRows();
    });
    rebuildList();
    refreshEditor();
}

ClockEditorView::~ClockEditorView()
{
    flush();
}

void ClockEditorView::setListWidth(int width)
{
    m_listPanel->setFixedWidth(width);
}

QWidget* ClockEditorView::buildListPanel()
{
    const SkinPalette& skin = Rack::current();
    auto* panel = new RackPanel(QStringLiteral("Hour Clocks"), skin.amber, true, 10);
    auto* content = new QWidget(panel);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    m_list = new QListWidget(content);
    m_list->setAccessibleName(QStringLiteral("Hour Clocks"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            select(m_list->item(row)->data(Qt::UserRole).toLongLong());
    });
    column->addWidget(new ListWell(m_list, content), 1);

    // The keys are sized down to fit the narrowest list the host gives (200 points).
    auto* keyBox = new QWidget(content);
    RackEnvironment::setScale(keyBox, 0.8);
    auto* keys = new QVBoxLayout(keyBox);
    keys->setContentsMargins(0, 0, 0, 0);
    keys->setSpacing(6);
    auto* three = new QHBoxLayout;
    three->setSpacing(6);
    m_new = ScreenParts::key(QStringLiteral("+ New"), skin.amber, false, keyBox);
    m_duplicate = ScreenParts::key(QStringLiteral("Duplicate"), skin.amber, false, keyBox);
    m_delete = ScreenParts::key(QStringLiteral("✕"), skin.red, false, keyBox);
    m_delete->setToolTip(QStringLiteral("Delete this clock"));
    m_delete->setAccessibleName(QStringLiteral("Delete"));
    three->addWidget(m_new);
    three->addWidget(m_duplicate);
    three->addWidget(m_delete);
    keys->addLayout(three);
    m_deleteAll = ScreenParts::key(QStringLiteral("Delete All Clocks"), skin.red, false, keyBox);
    keys->addWidget(m_deleteAll);
    m_templates = ScreenParts::key(QStringLiteral("Add Broadcast Templates"), skin.violet, true, keyBox);
    keys->addWidget(m_templates);
    column->addWidget(keyBox);
    panel->setContent(content);

    connect(m_new, &QPushButton::clicked, this, &ClockEditorView::askNewClock);
    connect(m_duplicate, &QPushButton::clicked, this, &ClockEditorView::duplicateSelected);
    connect(m_delete, &QPushButton::clicked, this, &ClockEditorView::confirmDelete);
    connect(m_deleteAll, &QPushButton::clicked, this, &ClockEditorView::confirmDeleteAll);
    connect(m_templates, &QPushButton::clicked, this, &ClockEditorView::addTemplates);
    return padded(panel, this);
}

QWidget* ClockEditorView::buildEditorPanel()
{
    const SkinPalette& skin = Rack::current();
    auto* panel = new RackPanel(QStringLiteral("Clock Editor"), skin.cyan, true, 10);
    auto* content = new QWidget(panel);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    m_name = new QLineEdit(content);
    m_name->setPlaceholderText(QStringLiteral("Clock name"));
    m_name->setFont(RackFonts::system(15, QFont::Bold));
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& name) {
        if (!m_draft)
            return;
        HourClock next = *m_draft;
        next.name = name;
        setDraft(std::move(next));
    });
    header->addWidget(m_name, 1);
    m_simulate = ScreenParts::key(QStringLiteral("Simulate Hour"), skin.cyan, true, content);
    RackButtonStyle::setLabel(m_simulate, RackGlyph::Kind::play, m_simulate->text());
    connect(m_simulate, &QPushButton::clicked, this, &ClockEditorView::openSimulation);
    header->addWidget(m_simulate);
    column->addLayout(header);

    auto* banner = new QHBoxLayout;
    banner->setSpacing(8);
    m_bannerLamp = new LED(false, skin.textDim, 8, false, content);
    banner->addWidget(m_bannerLamp, 0, Qt::AlignVCenter);
    m_bannerText = ScreenParts::label(QString(), RackFonts::system(10, QFont::Normal), skin.textDim, content);
    m_bannerText->setWordWrap(true);
    banner->addWidget(m_bannerText, 1);
    column->addLayout(banner);

    m_help = ScreenParts::label(QString(), RackFonts::system(10, QFont::Normal), skin.textDim, content);
    m_help->setWordWrap(true);
    column->addWidget(m_help);

    auto* area = new QScrollArea(content);
    area->setWidgetResizable(true);
    // A slot row needs about 1000 points; a narrower editor scrolls it sideways.
    m_slotList = new QWidget(area);
    m_slotList->setAcceptDrops(true);
    m_slotList->installEventFilter(this);
    m_slotLayout = new QVBoxLayout(m_slotList);
    m_slotLayout->setContentsMargins(6, 4, 6, 4);
    m_slotLayout->setSpacing(2);
    m_slotLayout->addStretch(1);
    area->setWidget(m_slotList);
    auto* well = new ListWell(area, content);
    well->setMinimumHeight(120);
    column->addWidget(well, 1);

    auto* footer = new QHBoxLayout;
    m_addSlot = ScreenParts::key(QStringLiteral("+ Add Slot"), skin.amber, false, content);
    connect(m_addSlot, &QPushButton::clicked, this, [this] {
        if (!m_draft)
            return;
        HourClock next = *m_draft;
        next.slots.push_back(defaultSlot());
        setDraft(std::move(next));
    });
    footer->addWidget(m_addSlot);
    footer->addStretch(1);
    m_slotCount = ScreenParts::label(QString(), RackFonts::label(10, QFont::DemiBold), skin.textDim, content);
    footer->addWidget(m_slotCount);
    column->addLayout(footer);
    panel->setContent(content);
    return padded(panel, this);
}

QWidget* ClockEditorView::buildEmptyPanel()
{
    const SkinPalette& skin = Rack::current();
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(8);
    column->addStretch(1);
    QColor faint = skin.textDim;
    faint.setAlphaF(0.5f);
    auto* glyph = new QLabel(box);
    glyph->setPixmap(ScreenParts::glyph(RackGlyph::Kind::clock, faint, 34));
    glyph->setAlignment(Qt::AlignCenter);
    column->addWidget(glyph);
    m_emptyText = ScreenParts::label(QStringLiteral("Create an hour clock, or add the broadcast templates"),
                                     RackFonts::system(12, QFont::Normal), skin.textDim, box);
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setWordWrap(true);
    column->addWidget(m_emptyText);
    column->addStretch(1);
    return box;
}

void ClockEditorView::rebuildList()
{
    const SkinPalette& skin = Rack::current();
    const QSignalBlocker block(m_list);
    m_list->clear();
    for (const HourClock& clock : m_store.clocks()) {
        auto* item = new QListWidgetItem(m_list);
        item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(clock.id));
        item->setData(Qt::AccessibleTextRole, clock.name);
        auto* face = new QWidget(m_list);
        auto* line = new QHBoxLayout(face);
        line->setContentsMargins(6, 3, 6, 3);
        line->setSpacing(8);
        line->addWidget(new LED(true, SchedulingRules::clockColor(clock.id), 8, false, face));
        QLabel* name =
            ScreenParts::label(clock.name, RackFonts::system(12, QFont::Normal), skin.textPrimary, face);
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        line->addWidget(name, 1);
        line->addWidget(ScreenParts::label(QString::number(clock.slots.size()),
                                           RackFonts::label(10, QFont::DemiBold), skin.textDim, face));
        item->setSizeHint(face->sizeHint());
        m_list->setItemWidget(item, face);
        if (m_selection == clock.id)
            m_list->setCurrentItem(item);
    }
    m_deleteAll->setEnabled(!m_store.clocks().empty());
}

std::vector<SlotRow*> ClockEditorView::slotRows() const
{
    return m_rows;
}

bool ClockEditorView::showsEditor() const
{
    return m_pages->currentIndex() == 0;
}

void ClockEditorView::select(std::optional<int64_t> clockID)
{
    m_selection = clockID;
    {
        const QSignalBlocker block(m_list);
        m_list->setCurrentRow(-1);
        for (int i = 0; i < m_list->count(); ++i) {
            if (clockID && m_list->item(i)->data(Qt::UserRole).toLongLong() == *clockID)
                m_list->setCurrentRow(i);
        }
    }
    loadDraft();
}

void ClockEditorView::loadDraft()
{
    flush();
    std::optional<HourClock> found;
    if (const HourClock* clock = m_selection ? m_store.clock(*m_selection) : nullptr)
        found = *clock;
    if (found == m_draft) {
        refreshEditor();
        return;
    }
    setDraft(std::move(found));
}

void ClockEditorView::setDraft(std::optional<HourClock> draft)
{
    const bool changed = !(draft == m_draft);
    m_draft = std::move(draft);
    if (changed)
        restartSave();
    refreshEditor();
}

void ClockEditorView::restartSave()
{
    cancelPendingSave();
    if (!m_draft)
        return;
    m_pending = m_draft;
    m_saveTimer.start();
}

void ClockEditorView::cancelPendingSave()
{
    m_saveTimer.stop();
    m_pending.reset();
}

void ClockEditorView::savePending()
{
    if (!m_pending)
        return;
    const HourClock carried = std::move(*m_pending);
    m_pending.reset();
    const HourClock* stored = m_store.clock(carried.id);
    if (!stored || !(*stored == carried))
        m_store.save(carried);
}

void ClockEditorView::flush()
{
    cancelPendingSave();
    if (!m_draft)
        return;
    const HourClock* stored = m_store.clock(m_draft->id);
    if (!stored || !(*stored == *m_draft))
        m_store.save(*m_draft);
}

void ClockEditorView::refreshEditor()
{
    m_duplicate->setEnabled(m_selection.has_value());
    m_delete->setEnabled(m_selection.has_value());
    m_deleteAll->setEnabled(!m_store.clocks().empty());
    m_pages->setCurrentIndex(m_draft ? 0 : 1);
    if (!m_draft) {
        syncRows();
        return;
    }
    if (m_name->text() != m_draft->name)
        m_name->setText(m_draft->name);
    refreshBanner();
    m_help->setText(
        m_draft->loops()
            ? QStringLiteral("Simple clock: slots play top to bottom and loop until the hour ends. Add a "
                             "block or a hard trigger to turn it into a timed clock.")
            : QStringLiteral("Timed clock: hard triggers fire at their exact time and interrupt; blocks "
                             "keep filling until their end time (the last track may finish after it); "
                             "gaps before a hard trigger are filled with jingles. Changes save "
                             "automatically."));
    m_slotCount->setText(QStringLiteral("%1 SLOTS").arg(m_draft->slots.size()));
    syncRows();
}

void ClockEditorView::refreshBanner()
{
    if (!m_draft)
        return;
    const SkinPalette& skin = Rack::current();
    const SchedulingRules::Banner banner = SchedulingRules::scheduleBanner(m_draft->id, m_store, now());
    m_bannerText->setText(banner.text);
    QPalette p = m_bannerText->palette();
    p.setColor(QPalette::WindowText, SchedulingRules::toneColor(banner.tone, skin));
    m_bannerText->setPalette(p);
    m_bannerLamp->setColor(banner.onAir ? skin.red : skin.textDim);
    m_bannerLamp->setOn(banner.onAir);
    m_bannerLamp->setPulsing(banner.onAir);
}

void ClockEditorView::syncRows()
{
    QHash<QUuid, SlotRow*> keep;
    std::vector<SlotRow*> ordered;
    if (m_draft) {
        for (const ClockSlot& slot : m_draft->slots) {
            if (keep.contains(slot.id))
                continue;
            SlotRow* row = m_rowByID.take(slot.id);
            if (!row) {
                const QUuid id = slot.id;
                row = new SlotRow(m_library, m_store, id,
                                  {[this, id] { return slotFor(id); },
                                   [this, id](const ClockSlot& s) { writeSlot(id, s); },
                                   [this, id] { removeSlot(id); }},
                                  m_slotList);
            }
            keep.insert(slot.id, row);
            ordered.push_back(row);
        }
    }
    // Rows whose slot left go later: the delete key that removed one is still on the stack.
    for (SlotRow* gone : std::as_const(m_rowByID)) {
        gone->hide();
        m_slotLayout->removeWidget(gone);
        gone->deleteLater();
    }
    m_rowByID = std::move(keep);
    if (ordered != m_rows) {
        for (SlotRow* row : ordered)
            m_slotLayout->removeWidget(row);
        for (size_t i = 0; i < ordered.size(); ++i)
            m_slotLayout->insertWidget(int(i), ordered[i]);
    }
    m_rows = std::move(ordered);
    refreshRows();
}

void ClockEditorView::refreshRows()
{
    m_rowsRefresh->cancel();
    if (!m_draft)
        return;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        m_rows[i]->setClockID(m_draft->id);
        m_rows[i]->setNumber(int(i) + 1);
        m_rows[i]->refresh();
        m_rows[i]->show();
    }
}

ClockSlot ClockEditorView::slotFor(const QUuid& id) const
{
    if (m_draft) {
        for (const ClockSlot& slot : m_draft->slots) {
            if (slot.id == id)
                return slot;
        }
    }
    return defaultSlot();
}

void ClockEditorView::writeSlot(const QUuid& id, const ClockSlot& slot)
{
    if (!m_draft)
        return;
    HourClock next = *m_draft;
    for (ClockSlot& s : next.slots) {
        if (s.id == id) {
            s = slot;
            s.id = id;
            setDraft(std::move(next));
            return;
        }
    }
}

void ClockEditorView::removeSlot(const QUuid& id)
{
    if (!m_draft)
        return;
    HourClock next = *m_draft;
    std::erase_if(next.slots, [&](const ClockSlot& s) { return s.id == id; });
    setDraft(std::move(next));
}

void ClockEditorView::moveSlot(int from, int toOffset)
{
    if (!m_draft || from < 0 || size_t(from) >= m_draft->slots.size())
        return;
    toOffset = std::clamp(toOffset, 0, int(m_draft->slots.size()));
    HourClock next = *m_draft;
    ClockSlot moved = next.slots[size_t(from)];
    next.slots.erase(next.slots.begin() + from);
    const int target = toOffset > from ? toOffset - 1 : toOffset;
    next.slots.insert(next.slots.begin() + target, std::move(moved));
    setDraft(std::move(next));
}

bool ClockEditorView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_slotList)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDropEvent*>(event);
        if (drag->mimeData()->hasFormat(SlotRow::mimeType())) {
            drag->setDropAction(Qt::MoveAction);
            drag->accept();
        }
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QUuid id(QString::fromLatin1(drop->mimeData()->data(SlotRow::mimeType())));
        const auto from =
            std::find_if(m_rows.begin(), m_rows.end(), [&](SlotRow* r) { return r->slotID() == id; });
        if (from == m_rows.end())
            return true;
        // The offset is the first row whose middle lies below the drop point.
        const int y = drop->position().toPoint().y();
        int offset = int(m_rows.size());
        for (size_t i = 0; i < m_rows.size(); ++i) {
            if (y < m_rows[i]->geometry().center().y()) {
                offset = int(i);
                break;
            }
        }
        drop->acceptProposedAction();
        moveSlot(int(from - m_rows.begin()), offset);
        return true;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}

void ClockEditorView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_selection && !m_store.clocks().empty()) {
        select(m_store.clocks().front().id);
        return;
    }
    const std::optional<int64_t> draftID = m_draft ? std::optional<int64_t>(m_draft->id) : std::nullopt;
    if (draftID != m_selection)
        loadDraft();
}

void ClockEditorView::hideEvent(QHideEvent* event)
{
    flush();
    QWidget::hideEvent(event);
}

void ClockEditorView::askNewClock()
{
    PromptSheet::ask(this, QStringLiteral("New hour clock"), QStringLiteral("Create"), QString(),
                     [this](const QString& name) { createClock(name); });
}

void ClockEditorView::createClock(const QString& name)
{
    if (const std::optional<int64_t> id =
            m_store.createClock(name, {defaultSlot(SlotKind::item), defaultSlot(SlotKind::rotation)}))
        select(*id);
}

void ClockEditorView::duplicateSelected()
{
    if (!m_selection)
        return;
    if (const std::optional<int64_t> copy = m_store.duplicateClock(*m_selection))
        select(*copy);
}

void ClockEditorView::confirmDelete()
{
    confirmDestructive(this, QStringLiteral("Delete this clock?"),
                       QStringLiteral("It will also be removed from every hour of the weekly schedule."),
                       QStringLiteral("Delete Clock"), [this] { deleteSelected(); });
}

void ClockEditorView::deleteSelected()
{
    // The working copy goes before the store announces the deletion: the list's change of
    // selection that follows would otherwise flush it back.
    cancelPendingSave();
    m_draft.reset();
    if (m_selection)
        m_store.deleteClock(*m_selection);
    m_selection.reset();
    select(m_store.clocks().empty() ? std::nullopt : std::optional<int64_t>(m_store.clocks().front().id));
}

void ClockEditorView::confirmDeleteAll()
{
    confirmDestructive(
        this, QStringLiteral("Delete every hour clock?"),
        QStringLiteral(
            "Removes all %1 clocks and clears the entire weekly schedule. Your library and audio files are "
            "not touched. Export the schedule first if you want a backup.")
            .arg(m_store.clocks().size()),
        QStringLiteral("Delete All Clocks"), [this] { deleteAll(); });
}

void ClockEditorView::deleteAll()
{
    cancelPendingSave();
    m_draft.reset();
    m_selection.reset();
    m_store.deleteAllClocks();
    refreshEditor();
}

void ClockEditorView::addTemplates()
{
    const TemplateInstaller::Result result = TemplateInstaller::install(m_library, m_store);
    select(result.musicHourID);
    const QString note =
        result.created
            ? QStringLiteral(
                  "Added “Music Hour” and “Show Hour” with their categories (Station IDs, Music, Jingles, "
                  "Show Intros, Programs).\n\nImport your audio into those categories with the matching "
                  "type tag, then press Simulate Hour to check the layout. Use Weekly Schedule ▸ Apply "
                  "Example Week to put the music hour on air.")
            : QStringLiteral("Both template clocks already exist.");
    auto* box = new QMessageBox(this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QStringLiteral("Broadcast templates"));
    box->setTextFormat(Qt::PlainText);
    box->setText(note);
    box->addButton(QStringLiteral("OK"), QMessageBox::RejectRole);
    box->open();
}

void ClockEditorView::openSimulation()
{
    if (!m_draft)
        return;
    auto* sheet = new SimulationView(*m_draft, m_library, m_store, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

} // namespace quorvane
