#include "core/Keychain.h"

#include <QCoreApplication>
#include <QHash>
#include <QMutex>
#include <QPointer>
#include <QStringDecoder>

#include <libsecret/secret.h>

#include <atomic>

namespace quorvane::Keychain {

namespace {

const char* const kService = "Quorvane";

// Items are matched by service and account alone (no schema name), so an item stored by
// another tool under the generic schema is found and replaced too.
const SecretSchema kSchema = {
    "org.quorvane.Quorvane.Password",
    SECRET_SCHEMA_DONT_MATCH_NAME,
    {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, {}}},
    0,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr};

const char* const kNotice = "No system keyring (Secret Service) is reachable, so stream passwords are kept "
                            "in memory for this run only and must be entered again after a restart.";

struct Cache {
    QMutex mutex;
    QHash<QString, QString> values;
    /// Bumped by every write, so a read that raced with a write does not cache a stale answer.
    quint64 generation = 0;
};

Cache& cache()
{
    static Cache c;
    return c;
}

std::atomic<quint64> g_calls{0};
std::atomic<bool> g_unreachable{false};
/// A password was kept in memory for want of a keyring.
std::atomic<bool> g_heldInMemory{false};
/// The status line was given the notice; it says it once a run.
std::atomic<bool> g_noticeDelivered{false};

/// Where the notice goes (showNoticeThrough()).
struct NoticeTarget {
    QMutex mutex;
    QPointer<QObject> context;
    std::function<void(const QString&)> show;
};

NoticeTarget& noticeTarget()
{
    static NoticeTarget t;
    return t;
}

/// Hands the notice to its target on the main thread, once, when there is one to give.
void deliverNotice()
{
    NoticeTarget& t = noticeTarget();
    QMutexLocker lock(&t.mutex);
    QCoreApplication* app = QCoreApplication::instance();
    if (!t.show || !app)
        return;
    const std::optional<QString> notice = memoryOnlyNotice();
    if (!notice || g_noticeDelivered.exchange(true))
        return;
    // Queued to the application, which outlives the target: the target is checked there.
    QMetaObject::invokeMethod(
        app,
        [context = t.context, show = t.show, text = *notice] {
            if (context)
                show(text);
        },
        Qt::QueuedConnection);
}

enum class Outcome { ok, refused, unreachable };

/// A keyring that answered but said no (locked, prompt dismissed, access denied) is told
/// apart from one that is not there at all (no session bus, no Secret Service on it, a
/// broken connection).
Outcome classify(GError* error)
{
    const bool refused = error->domain == SECRET_ERROR ||
                         g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED) ||
                         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_ACCESS_DENIED) ||
                         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_AUTH_FAILED);
    g_error_free(error);
    if (refused)
        return Outcome::refused;
    // Drop the cached connection to the service, so the next call finds it anew once it
    // is back (a restarted keyring daemon, a new session bus).
    secret_service_disconnect();
    g_unreachable = true;
    return Outcome::unreachable;
}

/// The Secret Service on the session bus, or nothing with `error` set. The shared bus
/// connection is told not to end the process when the bus goes away (GLib's default),
/// since a restarted session bus must not take the station off air.
SecretService* service(GError** error)
{
    ++g_calls;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error);
    if (!bus)
        return nullptr;
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    g_object_unref(bus);
    return secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, error);
}

GHashTable* attributes(const QByteArray& account)
{
    return secret_attributes_build(&kSchema, "service", kService, "account", account.constData(), nullptr);
}

/// The items of `account`, locked ones included (SEARCH_ALL), so a locked keyring is not
/// mistaken for one without the item. Unlocking may prompt the operator.
GList* search(SecretService* secrets, const QString& account, SecretSearchFlags extra, GError** error)
{
    GHashTable* attrs = attributes(account.toUtf8());
    GList* items = secret_service_search_sync(
        secrets, &kSchema, attrs, SecretSearchFlags(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | extra),
        nullptr, error);
    g_hash_table_unref(attrs);
    return items;
}

SecretItem* firstUnlocked(GList* items)
{
    for (GList* l = items; l; l = l->next)
        if (!secret_item_get_locked(SECRET_ITEM(l->data)))
            return SECRET_ITEM(l->data);
    return nullptr;
}

struct Lookup {
    Outcome outcome;
    QString value = {};
};

Lookup lookup(const QString& account)
{
    GError* error = nullptr;
    SecretService* secrets = service(&error);
    if (!secrets)
        return {classify(error)};
    GList* items = search(secrets, account, SECRET_SEARCH_LOAD_SECRETS, &error);
    g_object_unref(secrets);
    if (error)
        return {classify(error)};

    Lookup result{Outcome::ok};
    if (items) {
        SecretItem* item = firstUnlocked(items);
        SecretValue* secret = item ? secret_item_get_secret(item) : nullptr;
        if (secret) {
            gsize length = 0;
            const gchar* data = secret_value_get(secret, &length);
            QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString text = decode(QByteArrayView(data, qsizetype(length)));
            // Data that is not UTF-8 is an answer too: it reads as no password.
            result.value = decode.hasError() ? QString() : text;
            secret_value_unref(secret);
        } else {
            // Only locked items, or one whose secret could not be loaded: no answer.
            result.outcome = Outcome::refused;
        }
    }
    g_list_free_full(items, g_object_unref);
    return result;
}

/// Replaces the secret of the account's item in place (the item keeps its attributes, so
/// one stored by another tool stays the one item), creates the item when there is none,
/// and deletes it for empty text. Stray duplicates go only once the new value is stored.
Outcome store(const QString& value, const QString& account)
{
    GError* error = nullptr;
    SecretService* secrets = service(&error);
    if (!secrets)
        return classify(error);
    bool done = false;
    if (value.isEmpty()) {
        GHashTable* attrs = attributes(account.toUtf8());
        // FALSE without an error only means there was no item to delete.
        secret_service_clear_sync(secrets, &kSchema, attrs, nullptr, &error);
        g_hash_table_unref(attrs);
        done = !error;
    } else if (GList* items = search(secrets, account, SECRET_SEARCH_NONE, &error); !error) {
        const QByteArray bytes = value.toUtf8();
        SecretValue* secret = secret_value_new(bytes.constData(), bytes.size(), "text/plain");
        if (!items) {
            GHashTable* attrs = attributes(account.toUtf8());
            const QByteArray label = QByteArray(kService) + ": " + account.toUtf8();
            done = secret_service_store_sync(secrets, &kSchema, attrs, SECRET_COLLECTION_DEFAULT,
                                             label.constData(), secret, nullptr, &error);
            g_hash_table_unref(attrs);
        } else if (SecretItem* item = firstUnlocked(items)) {
            done = secret_item_set_secret_sync(item, secret, nullptr, &error);
            for (GList* l = items; done && l; l = l->next)
                if (l->data != item)
                    secret_item_delete_sync(SECRET_ITEM(l->data), nullptr, nullptr);
        }
        secret_value_unref(secret);
        g_list_free_full(items, g_object_unref);
    }
    g_object_unref(secrets);
    if (error)
        return classify(error);
    return done ? Outcome::ok : Outcome::refused;
}

} // namespace

QString get(const QString& account)
{
    Cache& c = cache();
    quint64 generation = 0;
    {
        QMutexLocker lock(&c.mutex);
        const auto it = c.values.constFind(account);
        if (it != c.values.constEnd())
            return *it;
        generation = c.generation;
    }
    const Lookup answer = lookup(account);
    if (answer.outcome != Outcome::ok)
        return QString();
    QMutexLocker lock(&c.mutex);
    if (c.generation == generation)
        c.values.insert(account, answer.value);
    return answer.value;
}

bool set(const QString& value, const QString& account)
{
    Cache& c = cache();
    {
        QMutexLocker lock(&c.mutex);
        const auto it = c.values.constFind(account);
        if (it != c.values.constEnd() && *it == value)
            return true;
    }
    const Outcome outcome = store(value, account);
    if (outcome == Outcome::refused)
        return false;
    // Stored, or no keyring at all: then the value lives in the cache for this run only.
    {
        QMutexLocker lock(&c.mutex);
        c.values.insert(account, value);
        ++c.generation;
    }
    if (outcome == Outcome::unreachable && !value.isEmpty()) {
        g_heldInMemory = true;
        deliverNotice();
    }
    return true;
}

void remove(const QString& account)
{
    Cache& c = cache();
    auto forget = [&] {
        QMutexLocker lock(&c.mutex);
        c.values.remove(account);
        ++c.generation;
    };
    forget();
    store(QString(), account);
    // Again once the item is gone: a read on another thread may have seen it meanwhile.
    forget();
}

std::optional<QString> memoryOnlyNotice()
{
    if (!g_heldInMemory)
        return std::nullopt;
    return QString::fromLatin1(kNotice);
}

void showNoticeThrough(QObject* context, std::function<void(const QString&)> show)
{
    {
        NoticeTarget& t = noticeTarget();
        QMutexLocker lock(&t.mutex);
        t.context = context;
        t.show = std::move(show);
    }
    deliverNotice();
}

quint64 keyringCalls()
{
    return g_calls;
}

} // namespace quorvane::Keychain
