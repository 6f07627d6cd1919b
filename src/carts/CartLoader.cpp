/*
 * Puts files on pads through the bank, either at once or after a cleaning pass on the global
 * thread pool. loadClean takes a new generation number for the pad and gives it to the worker; the
 * result returns as a queued call to finishClean, which changes the pad only while that number is
 * still current.
 */
#include "carts/CartLoader.h"

#include "carts/AudioTrim.h"
#include "carts/CartBank.h"
#include "core/StationDefaults.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>

#include <exception>

namespace quorvane {

// The header only forward-declares CartBank and sizes m_generation with a literal 144, so a
// changed pad count must stop the build here.
static_assert(CartBank::kPadCount == 144);

CartLoader::CartLoader(CartBank& bank, QObject* parent)
    : QObject(parent), m_bank(bank),
      m_clean([](const QString& path, const QString& name) { return AudioTrim::cleanDeadAir(path, name); })
{}

bool CartLoader::cleanOnLoad() const
{
    return settings::cartCleanLoaded.read();
}

void CartLoader::setCleanOnLoad(bool on)
{
    if (on == cleanOnLoad())
        return;
    settings::cartCleanLoaded.write(on);
    Q_EMIT cleanOnLoadChanged();
}

int CartLoader::bump(int slot)
{
    // The index is not checked: slot must be 0 to 143.
    return ++m_generation[size_t(slot)];
}

void CartLoader::load(int slot, const QString& path)
{
    bump(slot);
    m_bank.assign(slot, path);
}

void CartLoader::rename(int slot, const QString& name)
{
    bump(slot);
    m_bank.setName(slot, name);
}

void CartLoader::clear(int slot)
{
    bump(slot);
    m_bank.clear(slot);
}

void CartLoader::loadClean(int slot, const QString& path, bool keepName)
{
    const int generation = bump(slot);
    // Read here because the bank belongs to the main thread; "a.b.wav" gives "a.b".
    const QString name = keepName ? m_bank.cart(slot).name : QFileInfo(path).completeBaseName();
    const QPointer<CartLoader> self(this);
    // The worker gets its own copy of the cleaner, so a later setCleaner does not affect a running
    // job.
    QThreadPool::globalInstance()->start([self, clean = m_clean, slot, generation, path, name] {
        QString result = path;
        try {
            result = clean(path, name);
        } catch (const std::exception&) {
            // A file that cannot be cleaned is loaded as chosen.
        }
        // Back on the main thread by way of the application, which outlives the loader; the
        // loader goes only with the station, which may close while a clean runs.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, slot, generation, result, name] {
                if (self)
                    self->finishClean(slot, generation, result, name);
            },
            Qt::QueuedConnection);
    });
}

void CartLoader::finishClean(int slot, int generation, const QString& path, const QString& name)
{
    if (generation == m_generation[size_t(slot)] && m_bank.assign(slot, path))
        m_bank.setName(slot, name);
    Q_EMIT cleanFinished(slot);
}

} // namespace quorvane
