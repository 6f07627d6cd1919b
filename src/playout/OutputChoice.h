#pragma once

class QString;

namespace quorvane {

/// The one change a screen may make to the station output: which device it plays to. The
/// engine answers it; a settings screen holds this and reads the rest from the engine's
/// const face, so choosing a device is all it can do there.
class OutputChoice {
public:
    /// Restarts the output on `device` (empty: the device it has), resuming the song on air
    /// with a cut; `remember` saves the choice as "stationOutputUID".
    virtual void setOutputDevice(const QString& device, bool remember) = 0;

protected:
    ~OutputChoice() = default;
};

} // namespace quorvane
