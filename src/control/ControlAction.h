#pragma once

#include <QString>

#include <vector>

namespace quorvane {

/// One thing a key or a MIDI control can do: a button that fires once per press, or a fader
/// that takes a value 0…1. Bindings refer to an action by its `id`; the mapping screens list
/// the actions under their `group`, in the order of all().
struct ControlAction {
    enum class Kind { button, fader };

    QString id;
    QString name;
    QString group;
    Kind kind = Kind::button;

    /// The 39 actions: transport, live mic, carts (stop all, 12 pages, 12 pads of the shown
    /// page) and the seven faders, in the order the screens show them and dispatch tries them.
    static const std::vector<ControlAction>& all();
    /// The action of `id`, or null when there is none.
    static const ControlAction* find(const QString& id);

    bool operator==(const ControlAction&) const = default;
};

} // namespace quorvane
