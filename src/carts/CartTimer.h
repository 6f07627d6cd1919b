#pragma once

#include <QJsonObject>
#include <QUuid>

#include <optional>
#include <vector>

namespace quorvane {

/// A rule that fires a pad by itself: at set minutes past each hour, or every N minutes
/// counted from midnight, within a daily window of hours.
struct CartTimer {
    enum class Mode { minutes, every };

    QUuid id = QUuid::createUuid();
    /// The pad to fire, 0 to 143.
    int slot = 0;
    bool enabled = true;
    Mode mode = Mode::minutes;
    /// For `minutes`: the minutes past the hour (0 to 59).
    std::vector<int> minutes{0};
    /// For `every`: the period in minutes.
    int interval = 30;
    bool onlyInAuto = false;
    /// The daily window, both hours inclusive; a window that ends before it starts wraps
    /// past midnight.
    int fromHour = 0;
    int toHour = 23;

    bool operator==(const CartTimer&) const = default;

    /// Hour `hour` of the local clock lies inside the window.
    bool inWindow(int hour) const;
    /// The rule matches local time `hour`:`minute` (the window aside).
    bool matches(int hour, int minute) const;

    static QString modeText(Mode mode);
    /// The object with all nine keys, and back: nothing unless every key is there with the
    /// right type and a known mode.
    QJsonObject toJson() const;
    static std::optional<CartTimer> fromJson(const QJsonObject& object);
};

} // namespace quorvane
