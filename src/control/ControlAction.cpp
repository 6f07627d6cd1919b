/*
 * Builds the fixed list of actions and finds one by its id. The ids are matched as text in
 * ControlSurface and are the keys of a saved ControlMap, so renaming one cuts it off from its
 * behaviour and its stored bindings. The order matters too, because a key shared by several
 * actions runs the first in the list.
 */
#include "control/ControlAction.h"

namespace quorvane {

namespace {
std::vector<ControlAction> makeAll()
{
    using Kind = ControlAction::Kind;
    std::vector<ControlAction> all = {
        {"play", "Play / Next", "Transport", Kind::button},
        {"stop", "Stop", "Transport", Kind::button},
        {"auto", "AUTO on/off", "Transport", Kind::button},
        {"mic", "Mic on/off", "Live Mic", Kind::button},
        {"monitor", "Monitor on/off", "Live Mic", Kind::button},
        {"talkover", "Talk-over on/off", "Live Mic", Kind::button},
        {"voicefx", "Voice FX on/off", "Live Mic", Kind::button},
        {"cartsStop", "Stop all carts", "Carts", Kind::button},
    };
    // Ids count from 1 while the cart bank counts from 0, so ControlSurface::perform() turns
    // "page.1" into setPage(0).
    for (int n = 1; n <= 12; ++n)
        all.push_back(
            {"page." + QString::number(n), "Cart page " + QString::number(n), "Carts", Kind::button});
    for (int n = 1; n <= 12; ++n)
        all.push_back({"pad." + QString::number(n), "Pad " + QString::number(n) + " (current page)", "Carts",
                       Kind::button});
    const std::pair<const char*, const char*> faders[] = {
        {"fader.mic", "MIC fader"},          {"fader.deckA", "DECK A fader"},
        {"fader.deckB", "DECK B fader"},     {"fader.carts", "CARTS fader"},
        {"fader.master", "MASTER fader"},    {"fader.drop", "MUSIC DROP fader"},
        {"fader.micgain", "MIC GAIN fader"},
    };
    for (const auto& [id, name] : faders)
        all.push_back({id, name, "Faders", Kind::fader});
    return all;
}
} // namespace

const std::vector<ControlAction>& ControlAction::all()
{
    // Built at the first call and never changed, so the pointers find() returns stay valid.
    static const std::vector<ControlAction> actions = makeAll();
    return actions;
}

const ControlAction* ControlAction::find(const QString& id)
{
    for (const ControlAction& action : all())
        if (action.id == id)
            return &action;
    return nullptr;
}

} // namespace quorvane
