/*
 * Builds the form for one stream server and keeps it in step with the hub. The form holds no
 * record of its own: an edit reads the current record through the binding, changes it and writes
 * the whole record back, while configChanged makes refresh show what is stored. Until bind has
 * run, reads give a default record and writes are dropped. The password takes a separate way
 * between its field and the keyring, so refresh leaves it alone. Link state comes from the hub
 * through refreshState, which redraws the lamp, the state text and the connect key.
 */
#include "ui/screens/streaming/ServerEditor.h"

#include "core/Keychain.h"
#include "streaming/StreamingHub.h"
#include "ui/screens/streaming/FormRows.h"
#include "ui/screens/streaming/StreamingView.h"
#include "ui/toolkit/LED.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackButtonStyle.h"
#include "ui/toolkit/RackFonts.h"
#include "ui/toolkit/RackTheme.h"
#include "ui/toolkit/WholeNumber.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <limits>

namespace quorvane {

using namespace formrows;

// The switch has no default, so a compiler can warn when a new kind lacks a label. A value outside
// the enumerators falls through to a null string.
QString ServerEditor::kindLabel(ServerKind kind)
{
    switch (kind) {
    case ServerKind::icecast:
        return QStringLiteral("Icecast 2");
    case ServerKind::shoutcast1:
        return QStringLiteral("Shoutcast v1");
    case ServerKind::shoutcast2:
        return QStringLiteral("Shoutcast v2 (DNAS)");
    }
    return {};
}

// The vector is static, so the returned reference stays valid. The picker is filled from it in
// this order, and a stored rate that is not listed here, such as 112, shows as no choice in the
// picker.
const std::vector<int64_t>& ServerEditor::bitrates()
{
    static const std::vector<int64_t> rates = {64, 96, 128, 160, 192, 256};
    return rates;
}

QString ServerEditor::sourcePortNote(int64_t port)
{
    // Adding 1 to the largest int64_t would be signed overflow, which is undefined, so that one
    // value is added as unsigned: 9223372036854775807 gives 9223372036854775808. An ordinary port
    // takes the other branch, and 8000 gives 8001.
    const QString next = port == std::numeric_limits<int64_t>::max() ? QString::number(quint64(port) + 1)
                                                                     : QString::number(port + 1);
    return QStringLiteral("(source connects on ") + next + QStringLiteral(")");
}

ServerEditor::ServerEditor(StreamingHub& hub, QWidget* parent)
    : RackPanel("Server Configuration", Rack::current().cyan, true, 10, parent), m_hub(hub)
{
    setObjectName("serverEditor");
    const SkinPalette& skin = Rack::current();
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    // Header: name, lamp, state, CONNECT.
    m_name = field("Name", body);
    m_name->setAccessibleName(m_name->placeholderText());
    QFont nameFont = m_name->font();
    nameFont.setPointSizeF(15);
    m_name->setFont(nameFont);
    m_lamp = new LED(false, skin.textDim, 8, false, body);
    m_state = new QLabel(body);
    m_state->setFont(RackFonts::label(10, QFont::DemiBold));
    setTextColor(m_state, skin.textDim);
    m_connect = new QPushButton("CONNECT", body);
    m_connect->setObjectName("connect");
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(m_name, 1);
    header->addWidget(m_lamp);
    header->addWidget(m_state);
    header->addWidget(m_connect);
    column->addLayout(header);

    // The connection grid.
    QGridLayout* connection = grid();
    m_kind = new QComboBox(body);
    // The item data carries the raw value, which is what the activated handler and refresh look
    // up, so the visible labels can change without touching stored records.
    for (ServerKind kind : kAllServerKinds)
        m_kind->addItem(kindLabel(kind), rawValue(kind));
    m_kind->setFixedWidth(220);
    RackTheme::rackTinted(m_kind, skin.cyan);
    m_host = field("stream.example.com", body);
    m_port = field("8000", body);
    m_port->setFixedWidth(90);
    m_portNote = caption(QString(), skin.textDim, body);
    m_portNote->setWordWrap(false);
    m_tls = toggle("Use TLS (https)", skin.cyan, body);
    auto* portRow = new QHBoxLayout;
    portRow->setSpacing(8);
    portRow->addWidget(m_port);
    portRow->addWidget(m_portNote);
    portRow->addWidget(m_tls);
    portRow->addStretch(1);
    m_mountLabel = labelCell("Mount point", body);
    m_mount = field("/stream", body);
    m_userLabel = labelCell("Source user", body);
    m_user = field("source", body);
    m_password = field("source / DJ password", body);
    m_password->setEchoMode(QLineEdit::Password);
    m_passwordNotice = caption(QString(), skin.red, body);
    m_passwordNotice->hide();
    auto* passwordColumn = new QVBoxLayout;
    passwordColumn->setSpacing(4);
    passwordColumn->addWidget(m_password);
    passwordColumn->addWidget(m_passwordNotice);
    m_sidLabel = labelCell("Stream ID (SID)", body);
    m_sid = new QSpinBox(body);
    // refresh clamps the stored ID to these same limits before showing it, so the two ranges have
    // to change together.
    m_sid->setRange(1, 20);
    m_sid->setFixedWidth(90);
    RackTheme::rackTinted(m_sid, skin.cyan);
    m_bitrate = new QComboBox(body);
    // The rate is stored as qint64, and refresh searches with the same type, so that findData
    // compares like with like.
    for (int64_t rate : bitrates())
        m_bitrate->addItem(QString::number(rate) + QStringLiteral(" kbps AAC"), qint64(rate));
    m_bitrate->setFixedWidth(160);
    RackTheme::rackTinted(m_bitrate, skin.cyan);
    int row = 0;
    // Each label names its field for assistive technology.
    const auto addRow = [&](QLabel* label, QWidget* control) {
        label->setBuddy(control);
        connection->addWidget(label, row, 0, Qt::AlignLeft | Qt::AlignTop);
        connection->addWidget(control, row++, 1, Qt::AlignLeft);
    };
    // A buddy has to be a widget, so a row made of a layout also passes the field that its label
    // belongs to. Both lambdas advance the same row counter, which makes the order of the calls
    // below the order of the rows: server type is row 0, host row 1 and port row 2.
    const auto addRowLayout = [&](QLabel* label, QLayout* control, QWidget* field) {
        label->setBuddy(field);
        connection->addWidget(label, row, 0, Qt::AlignLeft | Qt::AlignTop);
        connection->addLayout(control, row++, 1);
    };
    addRow(labelCell("Server type", body), m_kind);
    addRow(labelCell("Host", body), m_host);
    m_host->setMinimumWidth(220);
    addRowLayout(labelCell("Port", body), portRow, m_port);
    addRow(m_mountLabel, m_mount);
    m_mount->setMinimumWidth(220);
    addRow(m_userLabel, m_user);
    m_user->setMinimumWidth(220);
    addRowLayout(labelCell("Password", body), passwordColumn, m_password);
    addRow(m_sidLabel, m_sid);
    addRow(labelCell("Bitrate", body), m_bitrate);
    column->addLayout(connection);

    auto* infoTitle = new QLabel("STATION INFO SHOWN IN DIRECTORIES / PLAYERS", body);
    infoTitle->setFont(RackFonts::label(9, QFont::DemiBold));
    setTextColor(infoTitle, skin.textDim);
    infoTitle->setContentsMargins(0, 4, 0, 0);
    column->addWidget(infoTitle);
    QGridLayout* info = grid();
    m_stationName = field(QString(), body);
    m_genre = field(QString(), body);
    m_description = field(QString(), body);
    m_website = field("https://", body);
    const std::pair<const char*, QLineEdit*> infoRows[] = {{"Station name", m_stationName},
                                                           {"Genre", m_genre},
                                                           {"Description", m_description},
                                                           {"Website", m_website}};
    int infoRow = 0;
    for (const auto& [text, edit] : infoRows) {
        QLabel* label = labelCell(text, body);
        label->setBuddy(edit);
        info->addWidget(label, infoRow, 0);
        info->addWidget(edit, infoRow++, 1);
    }
    column->addLayout(info);

    m_public = toggle("List in public directory", skin.cyan, body);
    m_autoConnect = toggle("Connect automatically at launch", skin.cyan, body);
    m_legacy = toggle("Legacy SOURCE method (Icecast \u2264 2.3)", skin.cyan, body);
    for (QCheckBox* box : {m_public, m_autoConnect, m_legacy})
        column->addWidget(box);
    column->addWidget(
        caption("Audio is the station output (after crossfades), encoded as AAC-LC (ADTS) \u2014 "
                "supported by Icecast 2 and Shoutcast DNAS. It reconnects automatically if the link "
                "drops. MP3 needs an external encoder library and is not built in.",
                skin.textDim, body, 0.7));
    column->addStretch(1);
    setContent(body);

    // Every edit is one write of the changed record.
    const auto text = [this](QLineEdit* input, QString AudioServer::*member) {
        // textEdited fires for the user's typing but not for setText, so showing a record does not
        // write it back. The inner lambda may capture the text by reference because edit calls it
        // before returning.
        connect(input, &QLineEdit::textEdited, this,
                [this, member](const QString& t) { edit([&](AudioServer& s) { s.*member = t; }); });
    };
    text(m_name, &AudioServer::name);
    text(m_host, &AudioServer::host);
    text(m_mount, &AudioServer::mount);
    text(m_user, &AudioServer::username);
    text(m_stationName, &AudioServer::stationName);
    text(m_genre, &AudioServer::genre);
    text(m_description, &AudioServer::description);
    text(m_website, &AudioServer::website);
    // Unlike textEdited, toggled also fires when code calls setChecked with a new value, so such a
    // call on these boxes would end in a write unless its signals are blocked.
    const auto flag = [this](QCheckBox* box, bool AudioServer::*member) {
        connect(box, &QCheckBox::toggled, this,
                [this, member](bool on) { edit([&](AudioServer& s) { s.*member = on; }); });
    };
    flag(m_tls, &AudioServer::useTLS);
    flag(m_public, &AudioServer::isPublic);
    flag(m_autoConnect, &AudioServer::autoConnect);
    flag(m_legacy, &AudioServer::legacySourceMethod);
    // activated fires for a choice by the user, not when refresh sets the index. Item data that
    // names no known kind leaves the record as it is.
    connect(m_kind, &QComboBox::activated, this, [this](int index) {
        const auto kind = serverKindFromRawValue(m_kind->itemData(index).toString());
        if (kind)
            edit([&](AudioServer& s) { s.kind = *kind; });
    });
    connect(m_bitrate, &QComboBox::activated, this, [this](int index) {
        edit([&](AudioServer& s) { s.bitrateKbps = m_bitrate->itemData(index).toLongLong(); });
    });
    // valueChanged fires for setValue too, which is why refresh blocks this spin box's signals
    // while it shows a record.
    connect(m_sid, &QSpinBox::valueChanged, this,
            [this](int sid) { edit([&](AudioServer& s) { s.shoutcastSID = sid; }); });
    // editingFinished comes on Return or when the field loses the focus. Writing at each keystroke
    // would store 8, 80 and 800 on the way to 8000.
    connect(m_port, &QLineEdit::editingFinished, this, &ServerEditor::commitPort);
    // This mark is what lets commitPassword skip the keyring when the field loses the focus
    // without having been typed in. Filling the field with setText does not set it.
    connect(m_password, &QLineEdit::textEdited, this, [this] { m_passwordEdited = true; });
    connect(m_password, &QLineEdit::editingFinished, this, &ServerEditor::commitPassword);
    connect(m_connect, &QPushButton::clicked, this, &ServerEditor::toggleConnection);
    connect(&m_hub, &StreamingHub::configChanged, this, &ServerEditor::refresh);
    connect(&m_hub, &StreamingHub::statesChanged, this, &ServerEditor::refreshState);
    // Named so that tests can find them.
    m_name->setObjectName(QStringLiteral("nameField"));
    m_kind->setObjectName(QStringLiteral("kindPicker"));
    m_port->setObjectName(QStringLiteral("portField"));
    m_portNote->setObjectName(QStringLiteral("portNote"));
    m_tls->setObjectName(QStringLiteral("tlsToggle"));
    m_mount->setObjectName(QStringLiteral("mountField"));
    m_user->setObjectName(QStringLiteral("userField"));
    m_password->setObjectName(QStringLiteral("passwordField"));
    m_passwordNotice->setObjectName(QStringLiteral("passwordNotice"));
    m_sid->setObjectName(QStringLiteral("sidStepper"));
    m_bitrate->setObjectName(QStringLiteral("bitratePicker"));
    m_legacy->setObjectName(QStringLiteral("legacyToggle"));
    m_lamp->setObjectName(QStringLiteral("lamp"));
    m_state->setObjectName(QStringLiteral("stateText"));
}

// The order matters. The old password is committed while m_passwordAccount still names the
// previous server, and the new binding is in place before record() is asked for the new account.
// On the first call the account is empty, so the commit returns at once. The edited mark is
// cleared after loading, because text that came from the keyring needs no storing.
void ServerEditor::bind(const QUuid& id, Binding binding)
{
    commitPassword();
    m_id = id;
    m_binding = std::move(binding);
    m_passwordAccount = passwordAccount(record().id);
    m_password->setText(Keychain::get(m_passwordAccount));
    m_passwordEdited = false;
    m_passwordNotice->hide();
    refresh();
}

// Without a read function this gives a default record, so refresh and commitPort can run on an
// editor that is not bound yet.
AudioServer ServerEditor::record() const
{
    return m_binding.read ? m_binding.read() : AudioServer();
}

// The record is read afresh for each change, not taken from the widgets, so an edit of the host
// keeps a bitrate that was changed elsewhere in the meantime. The whole record is then written,
// including the members whose rows are hidden for the current kind.
void ServerEditor::edit(const std::function<void(AudioServer&)>& change)
{
    if (!m_binding.write)
        return;
    AudioServer server = record();
    change(server);
    m_binding.write(server);
}

// The number is stored first and the field is then filled from the record, so the field and the
// note show what was really kept. Typing 8010 gives the note "(source connects on 8011)", while
// typing abc writes nothing and brings the old port back.
void ServerEditor::commitPort()
{
    if (const std::optional<qint64> port = parseWholeNumber(m_port->text()))
        edit([&](AudioServer& s) { s.port = *port; });
    // Text that reads as no whole number shows the stored port again.
    m_port->setText(wholeNumberText(record().port));
    m_portNote->setText(sourcePortNote(record().port));
}

// Does nothing unless the field was typed in since it was loaded and an account is known. That
// makes it cheap to call on each loss of focus and before a new server is bound.
void ServerEditor::commitPassword()
{
    if (!m_passwordEdited || m_passwordAccount.isEmpty())
        return;
    // Cleared before the keyring call, so a second commit that arrives while that call waits
    // returns at once. It stays clear after a refusal: new typing, or toggleConnection setting it,
    // leads to another attempt.
    m_passwordEdited = false;
    const bool stored = Keychain::set(m_password->text(), m_passwordAccount);
    QStringList notice;
    // A refusal takes precedence over the notice about passwords kept in memory, so at most one of
    // the two is shown. When neither applies the list is empty and the label is hidden, which also
    // removes the notice of an earlier attempt.
    if (!stored)
        notice.append(QStringLiteral("The keyring refused the password; it is not saved."));
    else if (const std::optional<QString> memoryOnly = Keychain::memoryOnlyNotice())
        notice.append(*memoryOnly);
    m_passwordNotice->setText(notice.join(QLatin1Char('\n')));
    m_passwordNotice->setVisible(!notice.isEmpty());
}

void ServerEditor::toggleConnection()
{
    // The presence of a client decides, not the link state. A server that is between two attempts
    // but still has its client is therefore disconnected by the key, which matches the DISCONNECT
    // text that refreshState gives it.
    if (m_hub.hasClient(m_id)) {
        m_hub.disconnect(m_id);
        return;
    }
    // The hub reads the password from the keyring: store exactly what the field shows.
    m_passwordEdited = true;
    commitPassword();
    m_hub.connect(m_id);
}

// Label and field have to go together, or the grid would keep a row with half its content. This
// changes what is seen and leaves the record alone.
void ServerEditor::setRowVisible(QWidget* label, QWidget* control, bool visible)
{
    label->setVisible(visible);
    control->setVisible(visible);
}

// Shows one copy of the record, so all the fields come from the same moment. The password field is
// left out on purpose: it is filled in bind, and touching it here would lose what is being typed
// whenever the configuration changes.
void ServerEditor::refresh()
{
    const AudioServer s = record();
    showText(m_name, s.name);
    {
        const QSignalBlocker block(m_kind);
        // findData gives -1 for a value that is not in the list, which leaves the picker without a
        // choice and the record unchanged.
        m_kind->setCurrentIndex(m_kind->findData(rawValue(s.kind)));
    }
    showText(m_host, s.host);
    showText(m_port, wholeNumberText(s.port));
    m_portNote->setText(sourcePortNote(s.port));
    showFlag(m_tls, s.useTLS);
    showText(m_mount, s.mount);
    showText(m_user, s.username);
    {
        // Without the blocker, setValue would fire valueChanged and write the clamped number back.
        // A stored 0 is shown as 1 but stays 0 until the user changes it. The clamp runs on the
        // 64-bit value before the cast, as casting first could turn a huge number into one that
        // looks valid.
        const QSignalBlocker block(m_sid);
        m_sid->setValue(int(std::clamp<int64_t>(s.shoutcastSID, 1, 20)));
    }
    {
        const QSignalBlocker block(m_bitrate);
        m_bitrate->setCurrentIndex(m_bitrate->findData(qint64(s.bitrateKbps)));
    }
    showText(m_stationName, s.stationName);
    showText(m_genre, s.genre);
    showText(m_description, s.description);
    showText(m_website, s.website);
    showFlag(m_public, s.isPublic);
    showFlag(m_autoConnect, s.autoConnect);
    showFlag(m_legacy, s.legacySourceMethod);

    // The kind decides which rows make sense. Icecast shows TLS, mount point, source user and the
    // legacy switch; both Shoutcast kinds show the note about the port instead, and version 2 adds
    // the stream ID. Hidden fields keep their stored values, so switching to another kind and back
    // loses nothing.
    const bool icecast = s.kind == ServerKind::icecast;
    m_tls->setVisible(icecast);
    m_portNote->setVisible(!icecast);
    setRowVisible(m_mountLabel, m_mount, icecast);
    setRowVisible(m_userLabel, m_user, icecast);
    setRowVisible(m_sidLabel, m_sid, s.kind == ServerKind::shoutcast2);
    m_legacy->setVisible(icecast);
    refreshState();
}

void ServerEditor::refreshState()
{
    const SkinPalette& skin = Rack::current();
    // A server without an entry in the hub's states counts as idle, so one that was not connected
    // yet needs no special case.
    const auto found = m_hub.states().find(m_id);
    const LinkState state = found == m_hub.states().end() ? LinkState::idle() : found->second;
    // The same lamp as the server's row: green only while the stream is on air, so a link
    // that keeps failing never reads as a good one beside its own "RETRYING" text.
    const StreamingView::Lamp lamp = StreamingView::lamp(m_hub, m_id);
    m_lamp->setOn(lamp.on);
    m_lamp->setColor(lamp.color);
    m_lamp->setPulsing(lamp.pulsing);
    m_state->setText(state.label().toUpper());
    // m_shownRunning starts empty, which differs from both true and false, so the first call
    // styles the key in either case. After that the text and style are applied again only when the
    // value flips, not at each state change.
    const bool running = m_hub.hasClient(m_id);
    if (m_shownRunning != running) {
        m_shownRunning = running;
        m_connect->setText(running ? "DISCONNECT" : "CONNECT");
        RackButtonStyle::apply(m_connect, running ? skin.red : skin.green, true);
    }
}

} // namespace quorvane
