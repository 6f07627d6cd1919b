#pragma once

#include "streaming/StreamingModels.h"

#include <QUuid>
#include "ui/toolkit/RackPanel.h"

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace quorvane {

class LED;
class StreamingHub;

/// The panel that sets up one stream server and puts it on air: the server's record in the
/// hub's list, its source password in the keyring, its link state and the CONNECT key.
///
/// The screen keeps one editor and points it at the selected server, so what the operator
/// is typing survives. Text fields write the record on every keystroke; the port when it
/// commits. The password is stored when its field commits and before CONNECT, not at every
/// keystroke: a keyring call blocks the main thread and may wait on an unlock prompt.
class ServerEditor : public RackPanel {
    Q_OBJECT
public:
    /// Reads the edited server's record; writes a changed record back into the hub's list.
    struct Binding {
        std::function<AudioServer()> read;
        std::function<void(const AudioServer&)> write;
    };

    explicit ServerEditor(StreamingHub& hub, QWidget* parent = nullptr);

    /// Edits the server `id` from now on. A password typed for the previous server is
    /// stored first, then the new server's password is read from the keyring.
    void bind(const QUuid& id, Binding binding);
    QUuid serverID() const { return m_id; }

    static QString kindLabel(ServerKind kind);
    static const std::vector<int64_t>& bitrates();
    /// "(source connects on <port + 1>)", without overflow for any stored port.
    static QString sourcePortNote(int64_t port);

    /// Stores the password field's text in the keyring now.
    void commitPassword();
    /// CONNECT or DISCONNECT, as the key shows.
    void toggleConnection();

private:
    AudioServer record() const;
    void edit(const std::function<void(AudioServer&)>& change);
    void commitPort();
    void refresh();
    void refreshState();
    void setRowVisible(QWidget* label, QWidget* control, bool visible);

    StreamingHub& m_hub;
    QUuid m_id;
    Binding m_binding;
    /// The account the password field was loaded from, and whether it was typed in since.
    QString m_passwordAccount;
    bool m_passwordEdited = false;
    std::optional<bool> m_shownRunning;

    QLineEdit* m_name;
    LED* m_lamp;
    QLabel* m_state;
    QPushButton* m_connect;
    QComboBox* m_kind;
    QLineEdit* m_host;
    QLineEdit* m_port;
    QLabel* m_portNote;
    QCheckBox* m_tls;
    QLabel* m_mountLabel;
    QLineEdit* m_mount;
    QLabel* m_userLabel;
    QLineEdit* m_user;
    QLineEdit* m_password;
    QLabel* m_passwordNotice;
    QLabel* m_sidLabel;
    QSpinBox* m_sid;
    QComboBox* m_bitrate;
    QLineEdit* m_stationName;
    QLineEdit* m_genre;
    QLineEdit* m_description;
    QLineEdit* m_website;
    QCheckBox* m_public;
    QCheckBox* m_autoConnect;
    QCheckBox* m_legacy;
};

} // namespace quorvane
