/*
 * Loads two extra sinks through pactl for the length of a scope, keeping the module ids so that
 * they can be unloaded, the headset early if a test asks for it.
 */
#pragma once

#include "support/SoundServerControl.h"

#include <QString>

namespace quorvane::test {

// The headset and the combined output, loaded for one test; the default sink stays.
class SplitSinks {
public:
    SplitSinks()
    {
        const QString defaultSink = pactl({"get-default-sink"});
        m_headset = pactl({"load-module", "module-remap-sink", "sink_name=headset", "master=phones",
                           "sink_properties=device.description=Headset"});
        // Has to come after the headset, which it names as a slave.
        m_split = pactl({"load-module", "module-combine-sink", "sink_name=split", "slaves=station,headset",
                         "sink_properties=device.description=Split"});
        pactl({"set-default-sink", defaultSink});
    }
    ~SplitSinks()
    {
        unloadHeadset();
        if (!m_split.isEmpty())
            pactl({"unload-module", m_split});
    }
    void unloadHeadset()
    {
        if (!m_headset.isEmpty())
            pactl({"unload-module", m_headset});
        // With the id emptied, the destructor does not unload the module a second time.
        m_headset.clear();
    }
    bool loaded() const { return !m_headset.isEmpty() && !m_split.isEmpty(); }

private:
    QString m_headset;
    QString m_split;
};

} // namespace quorvane::test
