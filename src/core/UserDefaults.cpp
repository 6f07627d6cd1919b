/*
 * Keeps settings in memory as one JSON object, loaded in the constructor and written back whole
 * after changes. setValue() changes the object, marks it dirty and starts a single-shot timer,
 * whose timeout calls flush(); the destructor flushes too. Reads look in the stored values first,
 * then in the registered ones, and the typed reads convert what they find. m_mutex guards both
 * objects and the dirty flag, while the timer is started and changed() emitted only on the
 * object's own thread.
 */
#include "core/UserDefaults.h"

#include "core/AppPaths.h"
#include "core/JSONStore.h"
#include "core/SafeFileWrite.h"
#include "core/SettingsNotices.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QThread>

#include <cmath>
#include <optional>

namespace quorvane {

namespace {
std::unique_ptr<UserDefaults> g_standard;
QMutex g_standardMutex;

} // namespace

UserDefaults::UserDefaults(QString filePath) : m_path(std::move(filePath))
{
    // Made before the move, which takes it along to the application's thread.
    m_writeTimer = new QTimer(this);
    m_writeTimer->setSingleShot(true);
    m_writeTimer->setInterval(kWriteDelayMs);
    connect(m_writeTimer, &QTimer::timeout, this, &UserDefaults::flush);
    if (const QCoreApplication* app = QCoreApplication::instance())
        moveToThread(app->thread());
    QString unusable;
    const std::optional<QByteArray> bytes = JSONStore::readRegularFile(m_path, &unusable);
    if (!bytes)
        return;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(*bytes, &error);
    // Valid JSON with another top level, such as a list, is kept aside just like text that doesn't
    // parse.
    if (doc.isObject()) {
        m_values = doc.object();
        return;
    }
    // An unreadable file (a FIFO or a device of that name among them) is kept aside rather
    // than overwritten at the next change.
    JSONStore::keepAside(m_path, unusable);
}

UserDefaults::~UserDefaults()
{
    flush();
}

UserDefaults& UserDefaults::standard()
{
    QMutexLocker lock(&g_standardMutex);
    if (!g_standard)
        g_standard = std::make_unique<UserDefaults>(AppPaths::defaultsPath());
    return *g_standard;
}

void UserDefaults::resetStandard()
{
    QMutexLocker lock(&g_standardMutex);
    // Destroying the instance flushes it first; references obtained from standard() earlier are
    // dangling afterwards.
    g_standard.reset();
}

void UserDefaults::registerDefaults(const QJsonObject& values)
{
    QMutexLocker lock(&m_mutex);
    for (auto it = values.begin(); it != values.end(); ++it)
        m_registered.insert(it.key(), it.value());
}

QJsonValue UserDefaults::value(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    const QJsonValue v = m_values.value(key);
    // A stored null is not undefined, so it hides the registered default, and the typed reads then
    // give their fallback.
    return v.isUndefined() ? m_registered.value(key) : v;
}

QJsonValue UserDefaults::userValue(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    return m_values.value(key);
}

bool UserDefaults::boolValue(const QString& key, bool fallback) const
{
    const QJsonValue v = value(key);
    if (v.isBool())
        return v.toBool();
    if (v.isDouble())
        return v.toDouble() != 0;
    if (v.isString()) {
        const QString s = v.toString().trimmed().toLower();
        if (s == "true" || s == "yes" || s == "1")
            return true;
        if (s == "false" || s == "no" || s == "0")
            return false;
    }
    return fallback;
}

double UserDefaults::doubleValue(const QString& key, double fallback) const
{
    const QJsonValue v = value(key);
    if (v.isDouble())
        return v.toDouble();
    if (v.isBool())
        return v.toBool() ? 1 : 0;
    if (v.isString()) {
        bool ok = false;
        const double d = v.toString().toDouble(&ok);
        if (ok && std::isfinite(d))
            return d;
    }
    return fallback;
}

qint64 UserDefaults::integerValue(const QString& key, qint64 fallback) const
{
    const double d = doubleValue(key, double(fallback));
    // The limit lies just below the qint64 maximum of about 9.22e18, so the cast below can't
    // overflow. It cuts toward zero: 2.9 gives 2 and −2.9 gives −2.
    if (!std::isfinite(d) || std::fabs(d) > 9.0e18)
        return fallback;
    return qint64(d);
}

std::optional<QString> UserDefaults::stringValue(const QString& key) const
{
    const QJsonValue v = value(key);
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble());
    return std::nullopt;
}

void UserDefaults::setValue(const QString& key, const QJsonValue& value)
{
    // JSON has no form for them: a non-finite number would come back as null.
    if (value.isDouble() && !std::isfinite(value.toDouble()))
        return;
    QMutexLocker lock(&m_mutex);
    // Compared before the change, while the old value is still there.
    const bool different = m_values.value(key) != value;
    if (value.isUndefined())
        m_values.remove(key);
    else
        m_values.insert(key, value);
    m_dirty = true;
    // Released before announcing: a slot that reads a setting inside changed() takes this
    // non-recursive mutex again and would deadlock.
    lock.unlock();
    if (QThread::currentThread() == thread())
        scheduleWrite();
    else
        QMetaObject::invokeMethod(
            this, [this] { scheduleWrite(); }, Qt::QueuedConnection);
    if (different)
        announce(key);
}

void UserDefaults::scheduleWrite()
{
    // A running timer is not restarted, which bounds the delay: changes at 0, 100 and 400 ms go
    // out together at 500 ms, whereas restarting would put the write off for as long as a fader
    // moves.
    if (!m_writeTimer->isActive())
        m_writeTimer->start();
}

void UserDefaults::remove(const QString& key)
{
    setValue(key, QJsonValue(QJsonValue::Undefined));
}

void UserDefaults::announce(const QString& key)
{
    if (QThread::currentThread() == thread()) {
        Q_EMIT changed(key);
        return;
    }
    // Bound to this object, so a notice still queued when it is deleted is dropped with it.
    QMetaObject::invokeMethod(
        this, [this, key] { Q_EMIT changed(key); }, Qt::QueuedConnection);
}

void UserDefaults::flush()
{
    // Held while writing, so that two flushes from different threads land in order.
    QMutexLocker lock(&m_mutex);
    // Also ends a timeout that comes after an explicit flush() has already written everything.
    if (!m_dirty)
        return;
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    const std::optional<QString> failure =
        SafeFileWrite::replace(m_path, QJsonDocument(m_values).toJson(QJsonDocument::Indented));
    // Called with m_mutex held, which works because the notice is only held or queued there; its
    // show function never runs inside this call.
    SettingsNotices::noteWrite(m_path, failure);
    // Still pending when it failed, so the next change (or quitting) tries again.
    m_dirty = bool(failure);
}

} // namespace quorvane
