/*
 * Keeps one connection to the sound server on a threaded main loop and offers the locking, waiting
 * and stream helpers that inputs and outputs build on. Callbacks run on the loop's thread: they
 * record the new state, wake whoever sleeps in wait(), and post server news to this object's
 * thread as queued calls. m_connected and m_changePosted are atomic because both threads touch
 * them. A stream goes through newFloatStream(), the caller's callbacks and connect call,
 * waitForStream(), and at the end releaseStream().
 */
#include "audio/device/PulseContext.h"

#include <pulse/pulseaudio.h>

#include <QMetaObject>

#include <chrono>

namespace quorvane::audio {

namespace {
const char* const kApplicationID = "org.quorvane.Quorvane";
// How the server and a desktop mixer name this program: beside each of its streams, and
// with the icon the desktop file installs.
pa_proplist* applicationProperties()
{
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "Quorvane");
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, kApplicationID);
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ICON_NAME, "org.quorvane.Quorvane");
    return properties;
}
const char* const kNoServer = "No sound server is running — the station plays on the null output.";
} // namespace

PulseContext::PulseContext(QObject* parent) : QObject(parent)
{
    connectToServer();
}

PulseContext::~PulseContext()
{
    disconnectFromServer();
}

bool PulseContext::reconnect()
{
    if (isConnected())
        return true;
    // A lost connection or a failed attempt can leave its loop and context behind.
    // connectToServer() overwrites both pointers, so they are freed first.
    disconnectFromServer();
    connectToServer();
    return isConnected();
}

void PulseContext::connectToServer()
{
    m_status = kNoServer;
    m_loop = pa_threaded_mainloop_new();
    if (!m_loop)
        return;
    pa_proplist* properties = applicationProperties();
    m_context = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(m_loop), "Quorvane", properties);
    pa_proplist_free(properties);
    if (!m_context) {
        pa_threaded_mainloop_free(m_loop);
        m_loop = nullptr;
        return;
    }
    pa_context_set_state_callback(
        m_context,
        [](pa_context* c, void* self) {
            auto* me = static_cast<PulseContext*>(self);
            switch (pa_context_get_state(c)) {
            case PA_CONTEXT_READY:
                // Set before the signal, so a thread that wakes from wait() already finds
                // isConnected() true.
                me->m_connected.store(true);
                me->signal();
                break;
            case PA_CONTEXT_FAILED:
            case PA_CONTEXT_TERMINATED:
                // exchange() returns the old value, so only a connection that had been ready posts
                // serverLost(), and it does so once.
                if (me->m_connected.exchange(false))
                    QMetaObject::invokeMethod(
                        me,
                        [me] {
                            me->m_status = kNoServer;
                            Q_EMIT me->serverLost();
                        },
                        Qt::QueuedConnection);
                me->signal();
                break;
            default:
                break;
            }
        },
        this);

    // The lock is taken before the loop starts, so no callback can run between reading the state
    // and waiting for it to change, and no wake-up gets lost.
    pa_threaded_mainloop_lock(m_loop);
    bool ready = false;
    if (pa_threaded_mainloop_start(m_loop) >= 0 &&
        pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        for (;;) {
            const pa_context_state_t state = pa_context_get_state(m_context);
            if (state == PA_CONTEXT_READY) {
                ready = true;
                break;
            }
            if (!PA_CONTEXT_IS_GOOD(state) || std::chrono::steady_clock::now() > deadline)
                break;
            pa_threaded_mainloop_wait(m_loop);
        }
    }
    if (ready) {
        pa_context_set_subscribe_callback(
            m_context,
            [](pa_context*, pa_subscription_event_type_t type, uint32_t, void* self) {
                // The type packs the facility together with the kind of change; masking keeps the
                // facility, so a new, a changed and a removed sink all match.
                const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
                if (facility == PA_SUBSCRIPTION_EVENT_SINK || facility == PA_SUBSCRIPTION_EVENT_SOURCE ||
                    facility == PA_SUBSCRIPTION_EVENT_SERVER)
                    static_cast<PulseContext*>(self)->postDevicesChanged();
            },
            this);
        const auto mask = pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE |
                                                 PA_SUBSCRIPTION_MASK_SERVER);
        if (pa_operation* op = pa_context_subscribe(m_context, mask, nullptr, nullptr))
            pa_operation_unref(op);
        m_status.clear();
    }
    pa_threaded_mainloop_unlock(m_loop);
}

void PulseContext::disconnectFromServer()
{
    if (!m_loop)
        return;
    pa_threaded_mainloop_lock(m_loop);
    if (m_context) {
        // Callbacks go first: the disconnect moves the context to TERMINATED, which would
        // otherwise be reported as a lost server.
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        m_context = nullptr;
    }
    // pa_threaded_mainloop_stop() waits for the loop's thread to end, so it must be called without
    // the lock, which that thread may need.
    pa_threaded_mainloop_unlock(m_loop);
    pa_threaded_mainloop_stop(m_loop);
    pa_threaded_mainloop_free(m_loop);
    m_loop = nullptr;
    m_connected.store(false);
}

void PulseContext::postDevicesChanged()
{
    // A burst of server events (a module load adds a sink and its monitor) becomes one call.
    if (m_changePosted.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the emit, so an event that arrives while the slots run posts a fresh
            // call. Three events before this runs give one devicesChanged(): the first finds false
            // and posts, the other two find true and return.
            m_changePosted.store(false);
            Q_EMIT devicesChanged();
        },
        Qt::QueuedConnection);
}

// With no loop, as after a failed setup, both locking and unlocking do nothing.
PulseContext::Lock::Lock(PulseContext& context) : m_loop(context.mainloop())
{
    if (m_loop)
        pa_threaded_mainloop_lock(m_loop);
}

PulseContext::Lock::~Lock()
{
    if (m_loop)
        pa_threaded_mainloop_unlock(m_loop);
}

// Gives up the lock while asleep and holds it again on return. A wake-up may be meant for
// something else, so callers test their condition in a loop.
void PulseContext::wait()
{
    pa_threaded_mainloop_wait(m_loop);
}

void PulseContext::signal()
{
    // The 0 means no waiting for the woken thread to accept; waiting would hold up the loop's
    // thread.
    pa_threaded_mainloop_signal(m_loop, 0);
}

pa_stream* PulseContext::newFloatStream(const StreamIdentity& identity, int rate, int channels,
                                        const char* what, std::string* error)
{
    pa_sample_spec format{PA_SAMPLE_FLOAT32NE, uint32_t(rate), uint8_t(channels)};
    pa_channel_map map;
    pa_channel_map_init_auto(&map, format.channels, PA_CHANNEL_MAP_DEFAULT);
    pa_proplist* properties = applicationProperties();
    pa_proplist_sets(properties, PA_PROP_MEDIA_NAME, identity.name);
    // The stream's own id wins over the connection's when the server merges the two.
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ID,
                     (std::string(kApplicationID) + "." + identity.part).c_str());
    pa_stream* stream = pa_stream_new_with_proplist(m_context, identity.name, &format, &map, properties);
    pa_proplist_free(properties);
    if (!stream && error)
        *error = std::string("The audio system refused the ") + what +
                 " stream: " + pa_strerror(pa_context_errno(m_context));
    return stream;
}

bool PulseContext::waitForStream(pa_stream* stream)
{
    // The state is read before the first wait, so a stream that is already ready or failed returns
    // at once.
    for (;;) {
        const pa_stream_state_t state = pa_stream_get_state(stream);
        if (state == PA_STREAM_READY)
            return true;
        if (!PA_STREAM_IS_GOOD(state))
            return false;
        wait();
    }
}

void PulseContext::watchStreamState(pa_stream* stream, bool& ready, std::weak_ptr<void> owner,
                                    const char* kind, const std::string& deviceName,
                                    std::function<void(const std::string&)> onLost)
{
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state))
        signal();
    // While `ready` is false, start() is still waiting and reports a failure itself. Clearing the
    // flag below makes a second bad state stop here, so one loss posts one call.
    if (PA_STREAM_IS_GOOD(state) || !ready)
        return;
    ready = false;
    const std::string text = std::string("The ") + kind + " device " +
                             (deviceName.empty() ? std::string("in use") : "\"" + deviceName + "\"") +
                             " is gone.";
    // `owner` is tested when the call runs, not when it is posted, since the stream's owner may be
    // destroyed in between.
    QMetaObject::invokeMethod(
        this,
        [owner = std::move(owner), onLost = std::move(onLost), text] {
            if (owner.lock())
                onLost(text);
        },
        Qt::QueuedConnection);
}

void PulseContext::releaseStream(pa_stream*& stream)
{
    if (!stream)
        return;
    // Cleared first, so the disconnect below is not taken for a lost device.
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_set_read_callback(stream, nullptr, nullptr);
    pa_stream_set_write_callback(stream, nullptr, nullptr);
    if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
        pa_stream_disconnect(stream);
    pa_stream_unref(stream);
    stream = nullptr;
}

} // namespace quorvane::audio
