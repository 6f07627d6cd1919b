#pragma once

#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

// The ALSA sequencer's own types, so that users of this header need not include ALSA.
struct _snd_seq;
struct snd_seq_event;

class QSocketNotifier;

namespace quorvane {

/// The program's MIDI input on the ALSA sequencer: one client named after the program with
/// one input port, subscribed to every readable port of the other clients, and following
/// ports that come and go through the system's announce port. Note-on, note-off and
/// control-change events arrive as channel messages (status, data 1, data 2), in order;
/// every other event is dropped.
///
/// Without a sequencer (no /dev/snd/seq) the client cannot open: isOpen() is false, there are
/// no devices and no messages, and nothing else is said.
///
/// Thread contract: main thread. Events are read there, through socket notifiers on the
/// sequencer's poll descriptors.
class MIDIInput : public QObject {
    Q_OBJECT
public:
    /// One channel message; the data bytes hold 7 bits, the channel 4.
    struct Message {
        quint8 status = 0;
        quint8 d1 = 0;
        quint8 d2 = 0;
        bool operator==(const Message&) const = default;
    };

    /// Opens the client `clientName` with the port `clientName` + " In" and subscribes to
    /// every readable port there is now.
    explicit MIDIInput(const QString& clientName, QObject* parent = nullptr);
    ~MIDIInput() override;

    bool isOpen() const { return m_seq != nullptr; }
    /// The sequencer's client number of this input; −1 when it is not open.
    int clientID() const { return m_client; }
    /// The names of the ports listened to, in the sequencer's order.
    const QStringList& devices() const { return m_devices; }

    /// The channel message an event carries: note-on and note-off as 0x90 and 0x80, control
    /// change as 0xB0, each with the channel; data masked to 7 bits. Nothing for other events.
    static std::optional<Message> decode(const snd_seq_event& event);

Q_SIGNALS:
    void received(quint8 status, quint8 d1, quint8 d2);
    void devicesChanged();

private:
    void readEvents();
    void dispatch(const snd_seq_event& event);
    /// Subscribes to every readable port of the other clients (again: one already subscribed
    /// stays so) and lists them.
    void connectSources();

    _snd_seq* m_seq = nullptr;
    int m_client = -1;
    int m_port = -1;
    std::vector<std::unique_ptr<QSocketNotifier>> m_notifiers;
    QStringList m_devices;
};

} // namespace quorvane
