/*
 * Feeds ALSA sequencer events into Qt signals. The constructor opens the client and its port,
 * subscribes to the announce port, and puts a socket notifier on each poll descriptor; from then
 * on readEvents drains the queue and dispatch splits it. Announcements of clients and ports lead
 * back to connectSources, which subscribes again and refreshes the device list, while other events
 * go through decode and leave as received. Without a sequencer m_seq stays null, no notifier
 * exists, and so none of this runs.
 */
#include "control/MIDIInput.h"

#include <QSocketNotifier>

#include <alsa/asoundlib.h>

#include <cerrno>

namespace quorvane {

namespace {
void quiet(const char*, int, const char*, int, const char*, ...) {}
} // namespace

MIDIInput::MIDIInput(const QString& clientName, QObject* parent) : QObject(parent)
{
    snd_seq_t* seq = nullptr;
    // A machine without a sequencer is normal: ALSA would say so on standard error.
    snd_lib_error_set_handler(quiet);
    // Non-blocking mode is what lets readEvents loop until the queue is empty: a blocking read
    // would hold up the thread at the last event.
    const int opened = snd_seq_open(&seq, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK);
    // The handler is global to ALSA in this process, so its default is put back at once and later
    // errors are reported as usual.
    snd_lib_error_set_handler(nullptr);
    if (opened < 0)
        return;
    m_seq = seq;
    m_client = snd_seq_client_id(seq);
    snd_seq_set_client_name(seq, clientName.toUtf8().constData());
    m_port = snd_seq_create_simple_port(seq, (clientName + " In").toUtf8().constData(),
                                        SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                        SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    // Subscribed before the ports are listed at the end: a port that appears in between is then
    // announced, not missed.
    if (m_port >= 0)
        snd_seq_connect_from(seq, m_port, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE);

    const int count = snd_seq_poll_descriptors_count(seq, POLLIN);
    // A negative count is an error code; as a size_t it would ask for an enormous vector.
    std::vector<pollfd> fds(size_t(std::max(count, 0)));
    const int filled = snd_seq_poll_descriptors(seq, fds.data(), unsigned(fds.size()), POLLIN);
    for (int i = 0; i < filled; ++i) {
        auto notifier = std::make_unique<QSocketNotifier>(fds[size_t(i)].fd, QSocketNotifier::Read);
        connect(notifier.get(), &QSocketNotifier::activated, this, &MIDIInput::readEvents);
        m_notifiers.push_back(std::move(notifier));
    }
    connectSources();
}

MIDIInput::~MIDIInput()
{
    // The notifiers watch descriptors that closing the sequencer closes, so they must go first.
    m_notifiers.clear();
    if (m_seq)
        snd_seq_close(m_seq);
}

// A note-on on channel 2 for note 60 at velocity 100 becomes 0x92, 60, 100. Velocity 0 is left as
// a note-on here; the receiver decides what it means.
std::optional<MIDIInput::Message> MIDIInput::decode(const snd_seq_event& event)
{
    quint8 type = 0;
    quint8 d1 = 0;
    quint8 d2 = 0;
    quint8 channel = 0;
    switch (event.type) {
    case SND_SEQ_EVENT_NOTEON:
    case SND_SEQ_EVENT_NOTEOFF:
        type = event.type == SND_SEQ_EVENT_NOTEON ? 0x90 : 0x80;
        channel = event.data.note.channel;
        d1 = event.data.note.note;
        d2 = event.data.note.velocity;
        break;
    case SND_SEQ_EVENT_CONTROLLER:
        type = 0xB0;
        channel = event.data.control.channel;
        // ALSA holds these as wider integers: the cast keeps the low byte and the mask below the
        // low seven bits, so 200 would become 72.
        d1 = quint8(event.data.control.param);
        d2 = quint8(event.data.control.value);
        break;
    default:
        return std::nullopt;
    }
    // What a device sends is not to be trusted: a byte out of range must not reach the map.
    return Message{quint8(type | (channel & 0x0F)), quint8(d1 & 0x7F), quint8(d2 & 0x7F)};
}

void MIDIInput::readEvents()
{
    for (;;) {
        snd_seq_event_t* event = nullptr;
        const int result = snd_seq_event_input(m_seq, &event);
        if (result == -ENOSPC)
            continue; // the input overran and lost events; read on
        if (result < 0 || !event)
            return; // -EAGAIN: nothing more for now
        // The event lies in ALSA's own buffer and may be overwritten by the next read, so it is
        // used up before the loop goes on.
        dispatch(*event);
    }
}

void MIDIInput::dispatch(const snd_seq_event& event)
{
    if (event.source.client == SND_SEQ_CLIENT_SYSTEM && event.source.port == SND_SEQ_PORT_SYSTEM_ANNOUNCE) {
        switch (event.type) {
        case SND_SEQ_EVENT_CLIENT_START:
        case SND_SEQ_EVENT_CLIENT_EXIT:
        case SND_SEQ_EVENT_CLIENT_CHANGE:
        case SND_SEQ_EVENT_PORT_START:
        case SND_SEQ_EVENT_PORT_EXIT:
        case SND_SEQ_EVENT_PORT_CHANGE:
            connectSources();
            break;
        default:
            // Subscriptions are announced too, our own among them: reacting would never end.
            break;
        }
        return;
    }
    if (const std::optional<Message> m = decode(event))
        Q_EMIT received(m->status, m->d1, m->d2);
}

void MIDIInput::connectSources()
{
    QStringList names;
    snd_seq_client_info_t* client = nullptr;
    snd_seq_port_info_t* port = nullptr;
    snd_seq_client_info_alloca(&client);
    snd_seq_port_info_alloca(&port);
    // Both queries look for the next number above the one given, so -1 starts them at the first
    // client or port.
    snd_seq_client_info_set_client(client, -1);
    while (snd_seq_query_next_client(m_seq, client) >= 0) {
        const int id = snd_seq_client_info_get_client(client);
        if (id == SND_SEQ_CLIENT_SYSTEM || id == m_client)
            continue;
        snd_seq_port_info_set_client(port, id);
        snd_seq_port_info_set_port(port, -1);
        while (snd_seq_query_next_port(m_seq, port) >= 0) {
            constexpr unsigned readable = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
            if ((snd_seq_port_info_get_capability(port) & readable) != readable)
                continue;
            // Already subscribed gives -EBUSY, which is as good.
            if (m_port >= 0)
                snd_seq_connect_from(m_seq, m_port, id, snd_seq_port_info_get_port(port));
            names << QString::fromUtf8(snd_seq_port_info_get_name(port));
        }
    }
    // Many announcements leave the names as they were; comparing keeps them from reaching
    // listeners. Two ports with the same name are listed twice.
    if (names == m_devices)
        return;
    m_devices = names;
    Q_EMIT devicesChanged();
}

} // namespace quorvane
