#include "carts/CartTimerStore.h"

#include "carts/CartBank.h"
#include "core/Clock.h"
#include "core/JSONStore.h"
#include "core/StationDefaults.h"
#include "playout/PlayoutEngine.h"

#include <QJsonArray>

#include <cmath>

namespace quorvane {

namespace {
const QString kTimersFile = QStringLiteral("cartTimers");
constexpr int kCheckMs = 1000;
constexpr int kLookAheadMinutes = 48 * 60;

qint64 minuteStamp(Date t)
{
    return qint64(std::floor(t / 60));
}

std::vector<CartTimer> loadTimers()
{
    const auto stored = JSONStore::load(kTimersFile);
    if (!stored || !stored->isArray())
        return {};
    std::vector<CartTimer> timers;
    for (const QJsonValue& v : stored->toArray()) {
        const auto timer = v.isObject() ? CartTimer::fromJson(v.toObject()) : std::nullopt;
        // One element that does not read makes the whole file untrustworthy.
        if (!timer)
            return {};
        timers.push_back(*timer);
    }
    return timers;
}
} // namespace

CartTimerStore::CartTimerStore(CartBank& bank, PlayoutEngine& engine, QObject* parent)
    : QObject(parent), m_bank(bank), m_engine(engine), m_timers(loadTimers())
{
    m_enabled = settings::cartTimersEnabled.read();
    m_timer.setInterval(kCheckMs);
    connect(&m_timer, &QTimer::timeout, this, &CartTimerStore::check);
    m_timer.start();
}

void CartTimerStore::setTimers(const std::vector<CartTimer>& timers)
{
    m_timers = timers;
    QJsonArray list;
    for (const CartTimer& t : m_timers)
        list.append(t.toJson());
    JSONStore::save(list, kTimersFile);
    Q_EMIT timersChanged();
}

void CartTimerStore::setEnabled(bool on)
{
    m_enabled = on;
    settings::cartTimersEnabled.write(on);
    Q_EMIT enabledChanged();
}

bool CartTimerStore::padLoaded(int slot) const
{
    return slot >= 0 && slot < CartBank::kPadCount && !m_bank.cart(slot).path.isEmpty();
}

void CartTimerStore::check()
{
    if (!m_enabled || m_timers.empty())
        return;
    const Date t = now();
    const QDateTime local = toDateTime(t);
    if (!local.isValid())
        return;
    const int hour = local.time().hour();
    const int minute = local.time().minute();
    const qint64 stamp = minuteStamp(t);
    const bool automatic = m_engine.mode() == PlayoutEngine::Mode::automatic;
    // A copy: firing a pad may lead a screen to edit the list.
    const std::vector<CartTimer> timers = m_timers;
    for (const CartTimer& timer : timers) {
        if (!timer.enabled || m_lastFired.value(timer.id, -1) == stamp)
            continue;
        if (timer.onlyInAuto && !automatic)
            continue;
        if (!timer.inWindow(hour) || !timer.matches(hour, minute) || !padLoaded(timer.slot))
            continue;
        m_lastFired.insert(timer.id, stamp);
        // A trigger would stop a pad that is still playing from its last firing.
        if (!m_bank.cart(timer.slot).isPlaying)
            m_bank.trigger(timer.slot);
        m_lastEvent = QString::asprintf("Fired pad %d at %02d:%02d", timer.slot + 1, hour, minute);
        Q_EMIT lastEventChanged();
    }
}

CartTimerStore::Status CartTimerStore::describe(const CartTimer& timer) const
{
    if (!m_enabled)
        return {"All timers are off (TIMERS OFF)"};
    if (!timer.enabled)
        return {"This timer is off"};
    if (!padLoaded(timer.slot))
        return {"The pad is empty — load or record audio first"};
    if (timer.onlyInAuto && m_engine.mode() != PlayoutEngine::Mode::automatic)
        return {"Waiting: the station is in MANUAL (this timer is AUTO-only)"};
    if (timer.mode == CartTimer::Mode::minutes && timer.minutes.empty())
        return {"Type the minutes, e.g. 0, 15, 30, 45"};
    const auto next = nextFire(timer);
    if (!next)
        return {"No time in the chosen hours"};
    return {"Next: " + toDateTime(*next).toString("HH:mm"), true};
}

std::optional<Date> CartTimerStore::nextFire(const CartTimer& timer) const
{
    const Date start = double(minuteStamp(now())) * 60;
    for (int k = 1; k <= kLookAheadMinutes; ++k) {
        const Date candidate = start + 60.0 * k;
        const QTime time = toDateTime(candidate).time();
        if (timer.inWindow(time.hour()) && timer.matches(time.hour(), time.minute()))
            return candidate;
    }
    return std::nullopt;
}

} // namespace quorvane
