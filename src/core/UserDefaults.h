#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

namespace quorvane {

/// Single settings values, kept with their JSON type (a Boolean stays a Boolean, a number a
/// number, records stay objects), in one file read once and written atomically. A change is
/// in memory at once and reaches the file within kWriteDelayMs: a fader swept from a MIDI
/// controller changes a value a thousand times a second, and each write costs a file sync.
/// Destroying the defaults (and so quitting) writes what is pending. Beside the stored values sits a
/// registration domain, in memory only, that answers for keys the user never set. Safe to call from any
/// thread.
///
/// `changed(key)` tells when a stored value changes. It is always delivered on the main
/// thread: a write from another thread queues it there, a write on the main thread emits it
/// at once.
///
/// The program reads and writes its settings through the declarations of the one table of
/// settings (core/StationDefaults.h), not by literal keys; the key methods here serve the
/// table and the tests.
class UserDefaults : public QObject {
    Q_OBJECT
public:
    /// The object lives on the application's thread whichever thread makes it, so that its
    /// notice reaches the screens and stores there.
    explicit UserDefaults(QString filePath);
    ~UserDefaults() override;

    /// How long after a change the file is written at the latest.
    static constexpr int kWriteDelayMs = 500;

    /// The process-wide defaults at AppPaths::defaultsPath(), read on first use.
    static UserDefaults& standard();
    /// Drops the process-wide instance, so the next standard() reads the environment's file
    /// again (tests point HOME at a fresh folder).
    static void resetStandard();

    /// Adds values to the registration domain; they are never written.
    void registerDefaults(const QJsonObject& values);

    /// The stored value, else the registered one, else undefined.
    QJsonValue value(const QString& key) const;
    /// The stored value only (undefined when the user never set it).
    QJsonValue userValue(const QString& key) const;
    bool hasUserValue(const QString& key) const { return !userValue(key).isUndefined(); }

    /// Typed reads in the usual manner: a number reads as a Boolean when non-zero, a text
    /// as a number when it parses; anything else gives the fallback.
    bool boolValue(const QString& key, bool fallback = false) const;
    double doubleValue(const QString& key, double fallback = 0) const;
    qint64 integerValue(const QString& key, qint64 fallback = 0) const;
    std::optional<QString> stringValue(const QString& key) const;

    /// Stores a value and writes the file; an undefined value removes the key. Announces
    /// `changed(key)` when the stored value is different afterwards.
    void setValue(const QString& key, const QJsonValue& value);
    void remove(const QString& key);
    /// Writes the pending changes now.
    void flush();

    QString filePath() const { return m_path; }

Q_SIGNALS:
    /// The stored value of `key` was set, changed or removed. Main thread.
    void changed(const QString& key);

private:
    void announce(const QString& key);

    /// Main thread: starts the write timer unless it runs.
    void scheduleWrite();

    const QString m_path;
    mutable QMutex m_mutex;
    QJsonObject m_values;
    QJsonObject m_registered;
    bool m_dirty = false;
    QTimer* m_writeTimer = nullptr;
};

} // namespace quorvane
