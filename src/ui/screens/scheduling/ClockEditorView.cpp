/*
 * Ties the clock list, the slot rows and the store together around one working copy. An edit from
 * the name field, a row or a drop goes through applyEdit() to setDraft(), which restarts the save
 * timer when something changed and then redraws the editor; the timer's end writes the pending
 * copy. Selecting a clock flushes the current copy before the chosen one is read from the store.
 * Deleting goes the other way round: the timer is stopped and the copy discarded before the store
 * is called.
 */
#include "ui/screens/scheduling/ClockEditorView.h"

#include "core/Clock.h"
#include "library/LibraryStore.h"
#include "scheduling/ClockStore.h"
#include "starter/TemplateInstaller.h"
#include "ui/screens/scheduling/ClockListPanel.h"
#include "ui/screens/scheduling/ClockSlotList.h"
#include "ui/screens/scheduling/SchedulingRules.h"
#include "ui/screens/scheduling/SimulationView.h"
#include "ui/screens/scheduling/ScreenParts.h"
#include "ui/screens/scheduling/SlotRow.h"
#include "ui/toolkit/ConfirmSheet.h"
#include "ui/toolkit/LED.h"
#include "ui/toolkit/ListWell.h"
#include "ui/toolkit/OncePerTurn.h"
#include "ui/toolkit/PromptSheet.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackButtonStyle.h"
#include "ui/toolkit/RackEnvironment.h"
#include "ui/toolkit/RackFonts.h"
#include "ui/toolkit/RackGlyph.h"
#include "ui/toolkit/RackPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quorvane {

namespace {

/// Wraps a panel in the 4-point margin the screens keep around their panels.
QWidget* padded(QWidget* panel, QWidget* parent)
{
    // The layout makes the box the panel's parent, so a panel created without one, as in
    // buildEditorPanel(), is owned from here on.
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
    : QWidget(parent), m_store(store), m_library(library), m_draft(store)
{
    setStyleSheet(SchedulingRules::tintStyleSheet(Rack::current()));
    RackEnvironment::setPanelFill(this, true);
    // Single shot, and restarted by each change, so a burst of typing ends in one save instead of
    // one per key.
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(kSaveDelayMs);
    connect(&m_saveTimer, &QTimer::timeout, this, &ClockEditorView::savePending);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_listPanel = new ClockListPanel(this);
    row->addWidget(m_listPanel);
    auto* divider = new Divider(this);
    divider->setFixedWidth(1);
    row->addWidget(divider);
    m_pages = new QStackedWidget(this);
    // The order matters: showsEditor() and refreshEditor() take index 0 for the editor and 1 for
    // the empty notice.
    m_pages->addWidget(buildEditorPanel());
    m_pages->addWidget(buildEmptyPanel());
    row->addWidget(m_pages, 1);
    setListWidth(listWidth);

    connect(m_listPanel, &ClockListPanel::clockChosen, this, [this](int64_t id) { select(id); });
    connect(m_listPanel, &ClockListPanel::newClockAsked, this, &ClockEditorView::askNewClock);
    connect(m_listPanel, &ClockListPanel::duplicateAsked, this, &ClockEditorView::duplicateSelected);
    connect(m_listPanel, &ClockListPanel::deleteAsked, this, &ClockEditorView::confirmDelete);
    connect(m_listPanel, &ClockListPanel::deleteAllAsked, this, &ClockEditorView::confirmDeleteAll);
    connect(m_listPanel, &ClockListPanel::templatesAsked, this, &ClockEditorView::addTemplates);

    // A change in the store redraws the list and the banner here, but not the name field or the
    // slot rows, which show the working copy.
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
    // The slot list hears of the new categories before its rows are refreshed, and the refresh
    // runs at once rather than through m_rowsRefresh.
    connect(&m_library, &LibraryStore::categoriesChanged, this, [this] {
        m_slotList->categoriesChanged();
        refreshRows();
    });
    // These come last because refreshEditor() reaches into both panels and, through refreshRows(),
    // into m_rowsRefresh, so all of them must exist by now.
    rebuildList();
    refreshEditor();
}

ClockEditorView::~ClockEditorView()
{
    // Writes an edit whose delay has not ended yet. This uses the store, which therefore has to
    // outlive the view.
    flush();
}

void ClockEditorView::setListWidth(int width)
{
    m_listPanel->setFixedWidth(width);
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
    m_name->setObjectName(QStringLiteral("clockName"));
    m_name->setPlaceholderText(QStringLiteral("Clock name"));
    m_name->setAccessibleName(m_name->placeholderText());
    m_name->setFont(RackFonts::system(15, QFont::Bold));
    // textEdited fires only for the user's typing, so the setText() in refreshEditor() does not
    // come back as an edit.
    connect(m_name, &QLineEdit::textEdited, this,
            [this](const QString& name) { applyEdit(m_draft.renamed(name)); });
    header->addWidget(m_name, 1);
    QPushButton* simulate = ScreenParts::key(QStringLiteral("Simulate Hour"), skin.cyan, true, content);
    RackButtonStyle::setLabel(simulate, RackGlyph::Kind::play, simulate->text());
    simulate->setObjectName(QStringLiteral("simulateHour"));
    connect(simulate, &QPushButton::clicked, this, &ClockEditorView::openSimulation);
    header->addWidget(simulate);
    column->addLayout(header);

    auto* banner = new QHBoxLayout;
    banner->setSpacing(8);
    m_bannerLamp = new LED(false, skin.textDim, 8, false, content);
    m_bannerLamp->setObjectName(QStringLiteral("bannerLamp"));
    banner->addWidget(m_bannerLamp, 0, Qt::AlignVCenter);
    m_bannerText = ScreenParts::label(QString(), RackFonts::system(10, QFont::Normal), skin.textDim, content);
    m_bannerText->setObjectName(QStringLiteral("bannerText"));
    m_bannerText->setWordWrap(true);
    banner->addWidget(m_bannerText, 1);
    column->addLayout(banner);

    m_help = ScreenParts::label(QString(), RackFonts::system(10, QFont::Normal), skin.textDim, content);
    m_help->setObjectName(QStringLiteral("clockHelp"));
    m_help->setWordWrap(true);
    column->addWidget(m_help);

    auto* area = new QScrollArea(content);
    area->setWidgetResizable(true);
    // A slot row needs about 1000 points; a narrower editor scrolls it sideways.
    m_slotList = new ClockSlotList(
        m_library, m_store,
        [this](QUuid id) {
            // A row is bound to its slot's id, not to its position, and each call looks the slot
            // up in the current working copy, so the binding stays right after a reorder. A change
            // to a slot that is gone yields no clock and applyEdit() ignores it; removing one
            // yields an equal clock, which starts no save.
            return SlotRow::Binding{[this, id] { return m_draft.slot(id); },
                                    [this, id](const ClockSlot& s) { applyEdit(m_draft.withSlot(id, s)); },
                                    [this, id] { applyEdit(m_draft.withoutSlot(id)); }};
        },
        area);
    connect(m_slotList, &ClockSlotList::moveAsked, this, &ClockEditorView::moveSlot);
    area->setWidget(m_slotList);
    auto* well = new ListWell(area, content);
    // Low enough for the smallest window's editor, where the list scrolls.
    well->setMinimumHeight(72);
    column->addWidget(well, 1);

    auto* footer = new QHBoxLayout;
    QPushButton* addSlot = ScreenParts::key(QString(), skin.amber, false, content);
    addSlot->setObjectName(QStringLiteral("addSlot"));
    RackButtonStyle::setLabel(addSlot, RackGlyph::Kind::plusCircle, QStringLiteral("Add Slot"));
    connect(addSlot, &QPushButton::clicked, this, [this] { applyEdit(m_draft.withSlotAdded()); });
    footer->addWidget(addSlot);
    footer->addStretch(1);
    m_slotCount = ScreenParts::label(QString(), RackFonts::label(10, QFont::DemiBold), skin.textDim, content);
    m_slotCount->setObjectName(QStringLiteral("slotCount"));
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
    QLabel* text = ScreenParts::label(QStringLiteral("Create an hour clock, or add the broadcast templates"),
                                      RackFonts::system(12, QFont::Normal), skin.textDim, box);
    text->setObjectName(QStringLiteral("emptyText"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    column->addWidget(text);
    column->addStretch(1);
    return box;
}

void ClockEditorView::rebuildList()
{
    m_listPanel->setClocks(m_store.clocks(), m_selection);
}

std::vector<SlotRow*> ClockEditorView::slotRows() const
{
    return m_slotList->rows();
}

bool ClockEditorView::showsEditor() const
{
    return m_pages->currentIndex() == 0;
}

void ClockEditorView::select(std::optional<int64_t> clockID)
{
    // Set first because loadDraft() reads it. The flush in there still writes the previous clock,
    // since the working copy carries its own id.
    m_selection = clockID;
    m_listPanel->setSelection(clockID);
    loadDraft();
}

void ClockEditorView::loadDraft()
{
    // Must precede the lookup: otherwise, choosing the clock being edited again would bring back
    // the stored version without its latest edits.
    flush();
    std::optional<HourClock> found;
    // With no selection, or an id the store does not know, nothing is found, and the editor gives
    // way to the empty notice.
    if (const HourClock* clock = m_selection ? m_store.clock(*m_selection) : nullptr)
        found = *clock;
    if (found == m_draft.clock()) {
        refreshEditor();
        return;
    }
    setDraft(std::move(found));
}

void ClockEditorView::setDraft(std::optional<HourClock> draft)
{
    // Loading another clock counts as a change and starts the timer too; the later save then finds
    // the copy equal to the store's clock and writes nothing.
    if (m_draft.set(std::move(draft)))
        restartSave();
    refreshEditor();
}

void ClockEditorView::applyEdit(std::optional<HourClock> edited)
{
    if (edited)
        setDraft(std::move(edited));
}

void ClockEditorView::restartSave()
{
    // Stopping first makes the delay count from the latest change: edits at 0 and 300 ms lead to
    // one save at about 700 ms. With no working copy the timer stays stopped.
    m_saveTimer.stop();
    if (m_draft.clock())
        m_saveTimer.start();
}

void ClockEditorView::savePending()
{
    // Needed when this is called directly, so that the timer does not fire again for a save
    // already done.
    m_saveTimer.stop();
    m_draft.savePending();
}

void ClockEditorView::flush()
{
    // The timer can be dropped because the working copy is never older than the pending one: set()
    // updates both on every change.
    m_saveTimer.stop();
    m_draft.flush();
}

void ClockEditorView::refreshEditor()
{
    // Done before the early return below, as the list's keys have to follow the selection on the
    // empty page too.
    m_listPanel->enableKeys(m_selection.has_value(), !m_store.clocks().empty());
    const std::optional<HourClock>& draft = m_draft.clock();
    m_pages->setCurrentIndex(draft ? 0 : 1);
    if (!draft) {
        syncRows();
        return;
    }
    // setText() moves the cursor to the end, so setting an equal text after each key would make
    // typing in the middle of a name jump.
    if (m_name->text() != draft->name)
        m_name->setText(draft->name);
    refreshBanner();
    m_help->setText(
        draft->loops()
            ? QStringLiteral("Simple clock: slots play top to bottom and loop until the hour ends. Add a "
                             "block or a hard trigger to turn it into a timed clock.")
            : QStringLiteral("Timed clock: hard triggers fire at their exact time and interrupt; blocks "
                             "keep filling until their end time (the last track may finish after it); "
                             "gaps before a hard trigger are filled with jingles. Changes save "
                             "automatically."));
    m_slotCount->setText(QStringLiteral("%1 SLOTS").arg(draft->slots.size()));
    syncRows();
}

void ClockEditorView::refreshBanner()
{
    if (!m_draft.clock())
        return;
    const SkinPalette& skin = Rack::current();
    // Worked out from the clock's id, the store and the present time; slot edits that are not
    // saved yet play no part in it.
    const SchedulingRules::Banner banner =
        SchedulingRules::scheduleBanner(m_draft.clock()->id, m_store, now());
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
    // The rows have to match the working copy's slots before refreshRows() brings their contents
    // up to date.
    m_slotList->follow(m_draft.clock());
    refreshRows();
}

void ClockEditorView::refreshRows()
{
    // This refresh does the work of one still waiting for the turn's end, so the waiting one is
    // dropped.
    m_rowsRefresh->cancel();
    if (m_draft.clock())
        m_slotList->refresh(m_draft.clock()->id);
}

void ClockEditorView::moveSlot(int from, int toOffset)
{
    // Dropping a slot at its own place, as from 2 to 2 or 3, gives an equal clock, so no save
    // starts. A `from` out of range gives none and is ignored.
    applyEdit(m_draft.withSlotMoved(from, toOffset));
}

void ClockEditorView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Without a selection the first clock is chosen, and select() already loads it, so nothing is
    // left to do.
    if (!m_selection && !m_store.clocks().empty()) {
        select(m_store.clocks().front().id);
        return;
    }
    const std::optional<HourClock>& draft = m_draft.clock();
    // Only the ids are compared, so a working copy of the selected clock is kept with its edits. A
    // selection whose clock could not be loaded is looked up again at each showing.
    const std::optional<int64_t> draftID = draft ? std::optional<int64_t>(draft->id) : std::nullopt;
    if (draftID != m_selection)
        loadDraft();
}

void ClockEditorView::hideEvent(QHideEvent* event)
{
    // The working copy stays loaded after the flush, so showing the screen again goes on with it.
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
    // A new clock starts with one item slot and one rotation slot. When the store returns no id,
    // the selection stays as it was.
    if (const std::optional<int64_t> id = m_store.createClock(
            name, {ClockDraft::newSlot(SlotKind::item), ClockDraft::newSlot(SlotKind::rotation)}))
        select(*id);
}

void ClockEditorView::duplicateSelected()
{
    if (!m_selection)
        return;
    // As with a new clock, only a returned id changes the selection; loading the duplicate then
    // flushes the original's working copy first.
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
    m_saveTimer.stop();
    m_draft.discard();
    if (m_selection)
        m_store.deleteClock(*m_selection);
    // Cleared even though the list may have chosen another clock during the deletion; the next
    // line settles on the store's first clock, or on none, which shows the empty notice.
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
    // The selection is cleared along with the timer and the copy before the store is called, so a
    // rebuildList() run by its announcement has no deleted id to pass on. The copy is already
    // none, so refreshEditor() is enough to show the empty notice.
    m_saveTimer.stop();
    m_draft.discard();
    m_selection.reset();
    m_store.deleteAllClocks();
    refreshEditor();
}

void ClockEditorView::addTemplates()
{
    const TemplateInstaller::Result result = TemplateInstaller::install(m_library, m_store);
    // The music hour is selected whether it was just created or already there; only the note
    // differs.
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
    // open() returns at once, so the box has to delete itself when it is closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QStringLiteral("Broadcast templates"));
    box->setTextFormat(Qt::PlainText);
    box->setText(note);
    box->addButton(QStringLiteral("OK"), QMessageBox::RejectRole);
    box->open();
}

void ClockEditorView::openSimulation()
{
    if (!m_draft.clock())
        return;
    // The simulation is given the working copy rather than the store's clock, so it includes edits
    // still waiting for their save.
    auto* sheet = new SimulationView(*m_draft.clock(), m_library, m_store, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

} // namespace quorvane
