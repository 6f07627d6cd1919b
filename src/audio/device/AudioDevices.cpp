#include "audio/device/AudioDevices.h"

#include "audio/device/PulseContext.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <map>
#include <mutex>
#include <sstream>

namespace quorvane::audio::AudioDevices {

namespace {

struct Device {
    Info info;
    uint32_t ownerModule = PA_INVALID_INDEX;
    std::string driver;
    std::string factory;
    uint32_t monitorOf = PA_INVALID_INDEX; // sources: the sink index it monitors
};

/// Everything the queries need, read in one short connection.
struct Snapshot {
    std::vector<Device> sinks;
    std::vector<Device> sources;
    std::map<uint32_t, std::pair<std::string, std::string>> modules; // index → name, argument
    std::string defaultSink;
    std::string defaultSource;
};

bool holdsBlackHole(const std::string& text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return lower.find("blackhole") != std::string::npos;
}

std::string property(pa_proplist* list, const char* key)
{
    const char* value = list ? pa_proplist_gets(list, key) : nullptr;
    return value ? value : "";
}

template <typename InfoT> Device makeDevice(const InfoT* i, uint32_t flag)
{
    Device d;
    d.info.id = (i->index + 1) | flag;
    d.info.uid = i->name ? i->name : "";
    d.info.name = i->description ? i->description : d.info.uid;
    d.info.channels = i->channel_map.channels;
    d.ownerModule = i->owner_module;
    d.driver = i->driver ? i->driver : "";
    d.factory = property(i->proplist, "factory.name");
    return d;
}

bool isNullDriver(const Device& d)
{
    return d.driver.find("null-sink") != std::string::npos ||
           d.driver.find("null-source") != std::string::npos || d.factory == "support.null-audio-sink";
}

/// Who gives the queries their connection: the owners that registered, the latest last.
struct Connections {
    std::mutex mutex;
    std::vector<std::pair<const void*, std::function<PulseContext*()>>> owners;
};

Connections& connections()
{
    static Connections c;
    return c;
}

/// The registered connection, null when it is not there to use; none when nothing registered.
std::optional<PulseContext*> currentConnection()
{
    std::function<PulseContext*()> give;
    {
        Connections& c = connections();
        const std::lock_guard lock(c.mutex);
        if (c.owners.empty())
            return std::nullopt;
        give = c.owners.back().second;
    }
    // Asked outside the lock: making the connection may wait for the server.
    return give();
}

/// One round of the four queries: the callbacks fill `snap` and count `pending` down, and
/// wake the asking thread when they run on the sound server's threaded main loop.
struct Query {
    PulseContext* context = nullptr;
    Snapshot snap;
    int pending = 4;
    void done()
    {
        --pending;
        if (context)
            context->signal();
    }
};

/// Starts the four queries on `context`; the operations that started, or none when one did
/// not (the connection is failing).
std::vector<pa_operation*> startQueries(pa_context* context, Query& query)
{
    std::vector<pa_operation*> operations;
    void* state = &query;
    const auto track = [&operations](pa_operation* op) {
        if (op)
            operations.push_back(op);
        return op != nullptr;
    };
    bool started = true;
    started &= track(pa_context_get_server_info(
        context,
        [](pa_context*, const pa_server_info* i, void* u) {
            auto* q = static_cast<Query*>(u);
            if (i) {
                q->snap.defaultSink = i->default_sink_name ? i->default_sink_name : "";
                q->snap.defaultSource = i->default_source_name ? i->default_source_name : "";
            }
            q->done();
        },
        state));
    started &= track(pa_context_get_sink_info_list(
        context,
        [](pa_context*, const pa_sink_info* i, int eol, void* u) {
            auto* q = static_cast<Query*>(u);
            if (eol) {
                q->done();
                return;
            }
            q->snap.sinks.push_back(makeDevice(i, 0));
        },
        state));
    started &= track(pa_context_get_source_info_list(
        context,
        [](pa_context*, const pa_source_info* i, int eol, void* u) {
            auto* q = static_cast<Query*>(u);
            if (eol) {
                q->done();
                return;
            }
            Device d = makeDevice(i, kInputFlag);
            d.monitorOf = i->monitor_of_sink;
            d.info.isMonitor = i->monitor_of_sink != PA_INVALID_INDEX;
            q->snap.sources.push_back(std::move(d));
        },
        state));
    started &= track(pa_context_get_module_info_list(
        context,
        [](pa_context*, const pa_module_info* i, int eol, void* u) {
            auto* q = static_cast<Query*>(u);
            if (eol) {
                q->done();
                return;
            }
            q->snap.modules[i->index] = {i->name ? i->name : "", i->argument ? i->argument : ""};
        },
        state));
    if (!started) {
        for (pa_operation* op : operations) {
            pa_operation_cancel(op);
            pa_operation_unref(op);
        }
        operations.clear();
    }
    return operations;
}

/// Lets go of finished operations, cancelling any still running.
void release(const std::vector<pa_operation*>& operations)
{
    for (pa_operation* op : operations) {
        if (pa_operation_get_state(op) == PA_OPERATION_RUNNING)
            pa_operation_cancel(op);
        pa_operation_unref(op);
    }
}

/// Reads the server's devices, defaults and modules over `connection`; empty when it is not
/// connected.
Snapshot readOver(PulseContext* connection)
{
    // The main loop's own thread cannot wait for its own answers.
    if (!connection || !connection->isConnected() || pa_threaded_mainloop_in_thread(connection->mainloop()))
        return {};
    Query query;
    query.context = connection;
    PulseContext::Lock lock(*connection);
    pa_context* context = connection->context();
    if (!context || pa_context_get_state(context) != PA_CONTEXT_READY)
        return {};
    const std::vector<pa_operation*> operations = startQueries(context, query);
    if (operations.empty())
        return {};
    // A server that goes away cancels the queries and wakes the wait through the
    // connection's own state callback.
    while (query.pending > 0 && PA_CONTEXT_IS_GOOD(pa_context_get_state(context)))
        connection->wait();
    release(operations);
    if (query.pending > 0)
        return {};
    return std::move(query.snap);
}

/// Reads them over a short connection of its own, for a process without a sound server
/// (tools, and tests of the parts below the station).
Snapshot readOverOwnConnection()
{
    Snapshot snap;
    pa_mainloop* loop = pa_mainloop_new();
    if (!loop)
        return snap;
    pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "Quorvane device query");
    if (!context || pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        if (context)
            pa_context_unref(context);
        pa_mainloop_free(loop);
        return snap;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    auto runUntil = [&](auto done) {
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline || pa_mainloop_iterate(loop, 1, nullptr) < 0)
                return false;
        }
        return true;
    };
    const bool ready = runUntil([&] {
                           const pa_context_state_t s = pa_context_get_state(context);
                           return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
                       }) &&
                       pa_context_get_state(context) == PA_CONTEXT_READY;

    if (ready) {
        Query query;
        const std::vector<pa_operation*> operations = startQueries(context, query);
        if (!operations.empty() && runUntil([&] { return query.pending <= 0; }))
            snap = std::move(query.snap);
        release(operations);
    }
    pa_context_disconnect(context);
    pa_context_unref(context);
    pa_mainloop_free(loop);
    return snap;
}

/// The server's devices, defaults and modules over the sound server's connection (or, in a
/// process without one, over a short one of its own); empty when there is no server.
Snapshot snapshot()
{
    const std::optional<PulseContext*> connection = currentConnection();
    Snapshot snap = connection ? readOver(*connection) : readOverOwnConnection();

    // Which devices are the virtual driver: null sinks and their monitors, or "BlackHole".
    for (Device& d : snap.sinks)
        d.info.isVirtual = isNullDriver(d) || holdsBlackHole(d.info.name) || holdsBlackHole(d.info.uid);
    for (Device& d : snap.sources) {
        const auto sink = std::find_if(snap.sinks.begin(), snap.sinks.end(),
                                       [&](const Device& s) { return (s.info.id - 1) == d.monitorOf; });
        d.info.isVirtual = isNullDriver(d) || holdsBlackHole(d.info.name) || holdsBlackHole(d.info.uid) ||
                           (sink != snap.sinks.end() && sink->info.isVirtual);
    }
    return snap;
}

const Device* find(const Snapshot& snap, uint32_t id)
{
    const auto& list = (id & kInputFlag) ? snap.sources : snap.sinks;
    const auto it = std::find_if(list.begin(), list.end(), [id](const Device& d) { return d.info.id == id; });
    return it == list.end() ? nullptr : &*it;
}

std::vector<Info> infos(const std::vector<Device>& devices)
{
    std::vector<Info> out;
    for (const Device& d : devices)
        if (d.info.channels >= 1)
            out.push_back(d.info);
    return out;
}

/// The sink names a combine sink's module argument lists ("sinks=a,b"; older servers say
/// "slaves=a,b"), quotes taken off.
std::vector<std::string> combineMembers(const std::string& argument, bool* named)
{
    std::vector<std::string> names;
    *named = false;
    std::istringstream words(argument);
    std::string word;
    while (words >> word) {
        for (const char* key : {"sinks=", "slaves="}) {
            if (word.rfind(key, 0) != 0)
                continue;
            *named = true;
            std::string list = word.substr(std::char_traits<char>::length(key));
            list.erase(std::remove(list.begin(), list.end(), '"'), list.end());
            list.erase(std::remove(list.begin(), list.end(), '\''), list.end());
            std::istringstream items(list);
            std::string item;
            while (std::getline(items, item, ','))
                if (!item.empty())
                    names.push_back(item);
        }
    }
    return names;
}

} // namespace

void useConnection(const void* owner, std::function<PulseContext*()> connection)
{
    Connections& c = connections();
    const std::lock_guard lock(c.mutex);
    std::erase_if(c.owners, [owner](const auto& entry) { return entry.first == owner; });
    c.owners.emplace_back(owner, std::move(connection));
}

void forgetConnection(const void* owner)
{
    Connections& c = connections();
    const std::lock_guard lock(c.mutex);
    std::erase_if(c.owners, [owner](const auto& entry) { return entry.first == owner; });
}

std::vector<Info> outputDevices()
{
    return infos(snapshot().sinks);
}

std::vector<Info> inputDevices()
{
    return infos(snapshot().sources);
}

std::optional<uint32_t> outputDevice(const std::string& uid)
{
    for (const Info& i : outputDevices())
        if (i.uid == uid)
            return i.id;
    return std::nullopt;
}

std::optional<std::string> uid(uint32_t id)
{
    const Snapshot snap = snapshot();
    if (const Device* d = find(snap, id))
        return d->info.uid;
    return std::nullopt;
}

std::optional<std::string> deviceName(uint32_t id)
{
    const Snapshot snap = snapshot();
    if (const Device* d = find(snap, id))
        return d->info.name;
    return std::nullopt;
}

int channelCount(uint32_t id)
{
    const Snapshot snap = snapshot();
    const Device* d = find(snap, id);
    return d ? d->info.channels : 0;
}

std::optional<uint32_t> defaultInputDevice()
{
    const Snapshot snap = snapshot();
    for (const Device& d : snap.sources)
        if (d.info.uid == snap.defaultSource && d.info.channels > 0)
            return d.info.id;
    return std::nullopt;
}

std::optional<uint32_t> defaultOutputDevice()
{
    const Snapshot snap = snapshot();
    for (const Device& d : snap.sinks)
        if (d.info.uid == snap.defaultSink && d.info.channels > 0)
            return d.info.id;
    return std::nullopt;
}

std::vector<uint32_t> subDevices(uint32_t id)
{
    const Snapshot snap = snapshot();
    const Device* combine = find(snap, id);
    if (!combine || (id & kInputFlag))
        return {};
    const auto module = snap.modules.find(combine->ownerModule);
    if (module == snap.modules.end() || module->second.first != "module-combine-sink")
        return {};
    bool named = false;
    const std::vector<std::string> names = combineMembers(module->second.second, &named);
    std::vector<uint32_t> members;
    if (named) {
        for (const std::string& name : names)
            for (const Device& d : snap.sinks)
                if (d.info.uid == name)
                    members.push_back(d.info.id);
    } else {
        // A combine sink that names no sinks plays to every other real sink.
        for (const Device& d : snap.sinks) {
            const auto m = snap.modules.find(d.ownerModule);
            if (d.info.id != id && (m == snap.modules.end() || m->second.first != "module-combine-sink"))
                members.push_back(d.info.id);
        }
    }
    return members;
}

bool isVirtualDriver(uint32_t id)
{
    const Snapshot snap = snapshot();
    const Device* d = find(snap, id);
    return d && d->info.isVirtual;
}

bool isInput(uint32_t id)
{
    return (id & kInputFlag) != 0;
}

} // namespace quorvane::audio::AudioDevices
