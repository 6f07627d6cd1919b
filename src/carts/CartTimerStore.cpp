#include "carts/CartTimerStore.h"

#include "carts/CartBank.h"
#include "core/Clock.h"
#include "core/JSONStore.h"
#include "core/StationDefaults.h"
#include "playout/PlayoutEngine.h"

#include <QJsonArray>
#include <QTimeZone>

#include <cmath>
#include <algorithm>

namespace quorvane {

namespace {
const QString kTimersFile = QStringLiteral("cartTimers");
constexpr int kCheckMs = 1000;
constexpr int kLookAheadMinutes = 48 * 60;

qint64 minuteStamp(Date t)
{
    return qint64(std::floor(t / 60));
}

/// The local hour and minute of UTC times walked forward. Between two changes of the zone's
/// offset local time runs with UTC, so the zone is asked again only at its next change (and
/// at least every six hours), not for every minute of a 48-hour search.
class LocalWalk {
public:
    explicit LocalWalk(Date t) { restart(t); }

    /// Minutes since local midnight at `t`; `t` never goes back.
    int minuteOfDay(Date t)
    {
        if (t >= m_until)
            restart(t);
        const qint64 local = qint64(std::floor((t + m_offset) / 60));
        return int(((local % kDay) + kDay) % kDay);
    }

private:
    static constexpr qint64 kDay = 24 * 60;
    static constexpr double kLongest = 6 * 3600;

    void restart(Date t)
    {
        const QDateTime local = toDateTime(t);
        m_offset = local.offsetFromUtc();
        m_until = t + kLongest;
        const QTimeZone::OffsetData next = m_zone.nextTransition(local);
        if (next.atUtc.isValid())
            m_until = std::min(m_until, fromDateTime(next.atUtc));
    }

    QTimeZone m_zone = QTimeZone::systemTimeZone();
    int m_offset = 0;
    Date m_until = 0;
};

std::vector<CartTimer> loadTimers()
{
    const auto decode = [](const QJsonValue& stored) -> std::optional<std::vector<CartTimer>> {
        if (!stored.isArray())
            return std::nullopt;
        std::vector<CartTimer> timers;
        for (const QJsonValue& v : stored.toArray()) {
            const auto timer = v.isObject() ? CartTimer::fromJson(v.toObject()) : std::nullopt;
            // One element that does not read makes the whole file untrustworthy.
            if (!timer)
                return std::nullopt;
            timers.push_back(*timer);
        }
        return timers;
    };
    return JSONStore::loadDecoded(kTimersFile, decode).value_or(std::vector<CartTimer>{});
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

const std::vector<qint16>& CartTimerStore::minutesAhead(qint64 stamp) const
{
    const Date start = double(stamp) * 60;
    // A change of the machine's zone shows in the offset; the table is then made again.
    const int offset = toDateTime(start).offsetFromUtc();
    if (stamp == m_aheadStamp && offset == m_aheadOffset)
        return m_ahead;
    m_ahead.resize(kLookAheadMinutes);
    LocalWalk walk(start + 60);
    for (int k = 1; k <= kLookAheadMinutes; ++k)
        m_ahead[size_t(k - 1)] = qint16(walk.minuteOfDay(start + 60.0 * k));
    m_aheadStamp = stamp;
    m_aheadOffset = offset;
    return m_ahead;
}

std::optional<Date> CartTimerStore::nextFire(const CartTimer& timer) const
{
    const qint64 stamp = minuteStamp(now());
    const std::vector<qint16>& ahead = minutesAhead(stamp);
    for (int k = 1; k <= kLookAheadMinutes; ++k) {
        const int minute = ahead[size_t(k - 1)];
        const int hour = minute / 60;
        if (timer.inWindow(hour) && timer.matches(hour, minute % 60))
            return double(stamp + k) * 60;
    }
    return std::nullopt;
}

} // namespace quorvane
