#pragma once

#include "carts/CartTimer.h"
#include "core/Models.h"

#include <QHash>
#include <QObject>
#include <QTimer>

#include <optional>
#include <vector>

namespace quorvane {

class CartBank;
class PlayoutEngine;

/// The pads' auto-fire timers, kept in the "cartTimers" settings file, with the master switch
/// in the user default "cartTimers.enabled". A check once a second fires each due timer's pad
/// through the bank, at most once in a minute; a pad still playing is left alone. Times come
/// from the injectable clock, hours and minutes from the local calendar. Main thread only.
class CartTimerStore : public QObject {
    Q_OBJECT
public:
    struct Status {
        QString text;
        bool ok = false;
    };

    CartTimerStore(CartBank& bank, PlayoutEngine& engine, QObject* parent = nullptr);

    /// Every timer of every pad, in the order they were made.
    const std::vector<CartTimer>& timers() const { return m_timers; }
    /// Replaces the list and saves it whole.
    void setTimers(const std::vector<CartTimer>& timers);
    bool enabled() const { return m_enabled; }
    void setEnabled(bool on);
    /// The last firing, for display; empty at first.
    const QString& lastEvent() const { return m_lastEvent; }

    /// The line shown on the timer's row.
    Status describe(const CartTimer& timer) const;
    /// The next minute at which the timer's rule matches inside its window (within 48 hours),
    /// whatever its switches and its pad.
    std::optional<Date> nextFire(const CartTimer& timer) const;

    /// Fires what is due now. The 1 s timer calls it; tests call it by hand.
    void check();

Q_SIGNALS:
    void timersChanged();
    void enabledChanged();
    void lastEventChanged();

private:
    bool padLoaded(int slot) const;
    /// The local minute of the day of each of the 48 hours' minutes after the minute
    /// `stamp`, worked out once for every timer's search in that minute.
    const std::vector<qint16>& minutesAhead(qint64 stamp) const;

    CartBank& m_bank;
    PlayoutEngine& m_engine;
    std::vector<CartTimer> m_timers;
    bool m_enabled = true;
    QString m_lastEvent;
    /// The minute (minutes since 1970) in which each timer last fired.
    QHash<QUuid, qint64> m_lastFired;
    QTimer m_timer;
    mutable std::vector<qint16> m_ahead;
    /// The minute and the zone's offset then that m_ahead was worked out for.
    mutable qint64 m_aheadStamp = -1;
    mutable int m_aheadOffset = 0;
};

} // namespace quorvane
