/*
 * Lays out the streaming screen in three columns and keeps the server list, the selection and the
 * editor in agreement. The hub owns the configuration; this view keeps the selected id, and each
 * configChanged rebuilds the list from the hub and finds the selection again by that id. Choosing
 * a row goes through select, which ends in showEditor, where the editor is bound or gives way to
 * the placeholder. m_filling marks changes to the list made by code, so that they are not taken
 * for a choice by the user. Link states take a lighter path: followStates repaints the list and
 * runs the pulse timer while a lamp needs it.
 */
#include "ui/screens/streaming/StreamingView.h"

#include "streaming/StreamingHub.h"
#include "ui/screens/streaming/ExportSection.h"
#include "ui/screens/streaming/FormRows.h"
#include "ui/screens/streaming/MetadataSection.h"
#include "ui/screens/streaming/NowPlayingSettingsPanel.h"
#include "ui/screens/streaming/ServerEditor.h"
#include "ui/screens/streaming/ServerListDelegate.h"
#include "ui/toolkit/PanelColumn.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackButtonStyle.h"
#include "ui/toolkit/RackEnvironment.h"
#include "ui/toolkit/RackPanel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace quorvane {

using namespace formrows;

namespace {

RackPanel* panel(const QString& title, const QColor& accent, QWidget* content)
{
    auto* p = new RackPanel(title, accent);
    p->setContent(content);
    return p;
}

} // namespace

StreamingView::StreamingView(const StationStores& stores, Pickers* pickers, QWidget* parent)
    : QWidget(parent), m_hub(stores.streaming), m_list(new QListWidget), m_pulse(new QTimer(this))
{
    setObjectName("streamingView");
    const SkinPalette& skin = Rack::current();
    // The loop variable is a reference to the pointer, so the assignment fills the array itself.
    // The columns are in no layout; resizeEvent places them.
    for (PanelColumn*& column : m_columns)
        column = new PanelColumn(0, this);

    // Column 1: the servers.
    auto* servers = new QWidget;
    m_list->setObjectName("serverList");
    m_list->setAccessibleName("Servers");
    m_list->setParent(servers);
    // An item view does not take ownership of its delegate, so the list is made its parent to have
    // it deleted.
    m_list->setItemDelegate(new ServerListDelegate(m_hub, m_list));
    m_list->setMinimumHeight(160);
    m_list->setFrameShape(QFrame::NoFrame);
    QPalette listPalette = m_list->palette();
    QColor well = skin.steel0;
    well.setAlphaF(0.5);
    listPalette.setColor(QPalette::Base, well);
    m_list->setPalette(listPalette);
    auto* add = button("Add Server", skin.green, servers);
    RackButtonStyle::setLabel(add, RackGlyph::Kind::plus, add->text());
    add->setObjectName("addServer");
    m_remove = button("Remove", skin.red, servers);
    RackButtonStyle::setLabel(m_remove, RackGlyph::Kind::trash, m_remove->text());
    m_remove->setObjectName("removeServer");
    auto* keys = new QHBoxLayout;
    keys->addWidget(add);
    keys->addWidget(m_remove);
    keys->addStretch(1);
    auto* serverColumn = new QVBoxLayout(servers);
    serverColumn->setContentsMargins(0, 0, 0, 0);
    serverColumn->setSpacing(8);
    serverColumn->addWidget(m_list, 1);
    serverColumn->addLayout(keys);
    m_columns[0]->addPanel(panel("Servers", skin.green, servers), true);

    // Column 2: the station name, then the selected server.
    auto* station = new QWidget;
    m_stationName = field("Used as fallback metadata and in overlays (%station%)", station);
    m_stationName->setObjectName("stationName");
    m_stationName->setText(m_hub.stationName());
    auto* stationRow = new QHBoxLayout(station);
    stationRow->setContentsMargins(0, 0, 0, 0);
    QLabel* stationLabel = labelCell("Station name", station);
    stationLabel->setBuddy(m_stationName);
    stationRow->addWidget(stationLabel);
    stationRow->addWidget(m_stationName, 1);
    m_columns[1]->addPanel(panel("Station", skin.amber, station));
    // The editor and the placeholder share the rest of this column, and showEditor makes one
    // visible and hides the other.
    m_editor = new ServerEditor(m_hub);
    m_columns[1]->addPanel(m_editor, true);
    m_placeholder =
        panel("Server Configuration", skin.textDim,
              caption("Add an Icecast or Shoutcast server on the left to start streaming the station "
                      "output.",
                      skin.textDim, nullptr));
    m_columns[1]->addPanel(m_placeholder, true);

    // Column 3: what is announced.
    m_metadata = new MetadataSection(m_hub, stores.nowPlaying);
    m_nowPlaying = new NowPlayingSettingsPanel(stores.nowPlaying);
    m_export = new ExportSection(m_hub, pickers);
    m_columns[2]->addPanel(m_metadata);
    m_columns[2]->addPanel(m_nowPlaying);
    m_columns[2]->addPanel(m_export, true);

    // Only a pulsing lamp needs drawing again between the hub's changes, and only its own
    // corner of the row: the list's well is see-through, so a whole-list update would paint
    // the panel behind it 30 times a second too.
    m_pulse->setInterval(33);
    connect(m_pulse, &QTimer::timeout, this, [this] {
        for (int row = 0; row < m_list->count(); ++row) {
            QListWidgetItem* item = m_list->item(row);
            if (lamp(m_hub, item->data(ServerListDelegate::kIDRole).toUuid()).pulsing)
                m_list->viewport()->update(ServerListDelegate::lampRect(m_list->visualItemRect(item)));
        }
    });

    connect(add, &QPushButton::clicked, this, &StreamingView::addServer);
    connect(m_remove, &QPushButton::clicked, this, &StreamingView::removeSelected);
    connect(m_stationName, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_hub.setStationName(text); });
    // The signal also fires when code clears or fills the list. Without the m_filling test, a
    // rebuild would change the selection halfway through, and select would call itself again. Row
    // -1 means that no row is current and has no item to read.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (m_filling || row < 0)
            return;
        select(m_list->item(row)->data(ServerListDelegate::kIDRole).toUuid());
    });
    connect(&m_hub, &StreamingHub::configChanged, this, &StreamingView::rebuildList);
    connect(&m_hub, &StreamingHub::statesChanged, this, &StreamingView::followStates);
    // The first fill has to wait until the editor, the placeholder and the Remove key exist,
    // because rebuildList uses them.
    rebuildList();
    showEditor();
    // Named so that tests can find it.
    m_placeholder->setObjectName(QStringLiteral("placeholder"));
}

StreamingView::~StreamingView()
{
    // A field commits what is typed in it when it loses the focus, and a focused field
    // loses it as it is destroyed: by then this view is half gone, and the commit would
    // write through it. Taken away now, the focus commits while the view is whole.
    QWidget* focused = QApplication::focusWidget();
    // The test leaves the focus alone when it is in another part of the window or nowhere at all.
    if (focused && isAncestorOf(focused))
        focused->clearFocus();
}

// The third column takes what is left, so rounding cannot open a gap and the widths add up to the
// total. A width of 1001 gives 260, 370 and 371.
std::array<int, 3> StreamingView::columnWidths(int width)
{
    const int first = int(std::lround(width * 0.26));
    const int second = int(std::floor((width - first) * 0.5));
    return {first, second, width - first - second};
}

// Returns a copy, so the caller can change it without touching the hub. An unknown id gives a
// default record, which lets a row or an editor that still names a removed server go on reading.
AudioServer StreamingView::serverRecord(const StreamingHub& hub, const QUuid& id)
{
    for (const AudioServer& server : hub.config().servers)
        if (server.id == id)
            return server;
    return AudioServer();
}

// Changes a copy of the configuration and hands it over whole. When the id is no longer in the
// list nothing is written, so a late edit cannot bring a removed server back.
void StreamingView::writeServer(StreamingHub& hub, const QUuid& id, const AudioServer& server)
{
    StreamingConfig next = hub.config();
    for (AudioServer& entry : next.servers) {
        if (entry.id == id) {
            entry = server;
            hub.setConfig(next);
            return;
        }
    }
}

// The list rows, the editor's lamp and the pulse timer all ask here, so they agree on a state's
// look. Connecting and retrying are the two states that pulse; a failed link is lit steadily in
// red. A server without a state entry is shown as idle.
StreamingView::Lamp StreamingView::lamp(const StreamingHub& hub, const QUuid& id)
{
    const SkinPalette& skin = Rack::current();
    const auto found = hub.states().find(id);
    const LinkState::Kind kind = found == hub.states().end() ? LinkState::Kind::idle : found->second.kind;
    switch (kind) {
    case LinkState::Kind::idle:
        return {false, skin.textDim, false};
    case LinkState::Kind::connecting:
    case LinkState::Kind::retrying:
        return {true, skin.amber, true};
    case LinkState::Kind::live:
        return {true, skin.green, false};
    case LinkState::Kind::failed:
        return {true, skin.red, false};
    }
    return {};
}

bool StreamingView::isPulsing() const
{
    return m_pulse->isActive();
}

// Makes the given server the selected one, or none for an empty id. The current row is cleared
// first, so an id that is not in the list leaves no old row highlighted. m_filling is set because
// each setCurrentRow can fire the handler that leads back here.
void StreamingView::select(std::optional<QUuid> id)
{
    m_selection = id;
    m_filling = true;
    m_list->setCurrentRow(-1);
    for (int row = 0; row < m_list->count(); ++row)
        if (id && m_list->item(row)->data(ServerListDelegate::kIDRole).toUuid() == *id)
            m_list->setCurrentRow(row);
    m_filling = false;
    m_remove->setEnabled(m_selection.has_value());
    showEditor();
}

void StreamingView::addServer()
{
    // select looks for the new id among the existing rows, so the row is highlighted only if the
    // list has been rebuilt by then.
    select(m_hub.addServer());
}

void StreamingView::removeSelected()
{
    if (!m_selection)
        return;
    // m_selection still holds the removed id during this call. If a rebuild runs meanwhile, it
    // finds no such server and shows the placeholder until the select below picks another.
    m_hub.removeServer(*m_selection);
    const auto& servers = m_hub.config().servers;
    // The selection moves to the first server left, not to a neighbour: removing B from A, B, C
    // selects A. With none left it becomes empty, which also disables the Remove key.
    select(servers.empty() ? std::nullopt : std::optional<QUuid>(servers.front().id));
}

// The editor is shown only when the selected id is still in the hub's list, so a stale selection
// ends at the placeholder.
void StreamingView::showEditor()
{
    bool known = false;
    if (m_selection)
        for (const AudioServer& server : m_hub.config().servers)
            known = known || server.id == *m_selection;
    // Runs after each change of the configuration, so an editor that already has this server is
    // left as it is. Binding it again at each keystroke would read the keyring every time and
    // refill the password field.
    if (known && m_editor->serverID() != *m_selection) {
        const QUuid id = *m_selection;
        // The functions keep the id, not a row or a reference into the list, so they still find
        // the right server after others were added or removed.
        m_editor->bind(id, {[this, id] { return serverRecord(m_hub, id); },
                            [this, id](const AudioServer& server) { writeServer(m_hub, id, server); }});
    }
    m_editor->setVisible(known);
    m_placeholder->setVisible(!known);
}

void StreamingView::rebuildList()
{
    // clear and setCurrentItem both move the current row and fire its signal, so the mark covers
    // the whole refill.
    m_filling = true;
    m_list->clear();
    for (const AudioServer& server : m_hub.config().servers) {
        auto* item = new QListWidgetItem(server.name, m_list);
        item->setData(ServerListDelegate::kIDRole, server.id);
        // Compares ids, not positions, so the highlight follows the server when its place in the
        // list changes.
        if (m_selection && server.id == *m_selection)
            m_list->setCurrentItem(item);
    }
    m_filling = false;
    m_remove->setEnabled(m_selection.has_value());
    showEditor();
    followStates();
}

void StreamingView::followStates()
{
    bool pulsing = false;
    // Walks the configured servers rather than the states, so a state left over from a removed
    // server cannot keep the timer running.
    for (const AudioServer& server : m_hub.config().servers)
        pulsing = pulsing || lamp(m_hub, server.id).pulsing;
    // Starting a running QTimer begins its interval again, so state changes that come faster than
    // 33 ms would hold back the next tick. The timer is left alone while it runs.
    if (pulsing && !m_pulse->isActive())
        m_pulse->start();
    else if (!pulsing)
        m_pulse->stop();
    // The timer covers lamps that pulse; a lamp that just turned steady gets its new colour from
    // this one full repaint.
    m_list->viewport()->update();
}

void StreamingView::resizeEvent(QResizeEvent* event)
{
    // Takes the size from the event, places the columns edge to edge and gives them the full
    // height.
    const std::array<int, 3> widths = columnWidths(event->size().width());
    int x = 0;
    for (size_t i = 0; i < m_columns.size(); ++i) {
        m_columns[i]->setGeometry(x, 0, widths[i], event->size().height());
        x += widths[i];
    }
}

void StreamingView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Waits for the view to be shown because selecting a server binds the editor, which reads the
    // keyring and may block. A selection made earlier is kept when the view is hidden and shown
    // again.
    if (!m_selection && !m_hub.config().servers.empty())
        select(m_hub.config().servers.front().id);
}

} // namespace quorvane
