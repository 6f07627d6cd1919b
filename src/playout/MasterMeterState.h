#pragma once

#include "core/Models.h"

#include <QObject>

#include <array>

namespace quorvane {

/// The station output's left and right meter in dBFS, with peak hold and the highest level
/// since the last reset; at most 20 publications a second. Main thread.
class MasterMeterState : public QObject {
    Q_OBJECT
public:
    static constexpr float kFloorDB = -90;

    using QObject::QObject;

    const std::array<float, 2>& db() const { return m_db; }
    const std::array<float, 2>& holdDB() const { return m_holdDB; }
    const std::array<float, 2>& maxDB() const { return m_maxDB; }

    /// Linear peaks of one buffer; peaks between publications accumulate.
    void feed(float left, float right);
    /// The station meter's readout was clicked.
    void resetMax();

Q_SIGNALS:
    void changed();

private:
    std::array<float, 2> m_db{kFloorDB, kFloorDB};
    std::array<float, 2> m_holdDB{kFloorDB, kFloorDB};
    std::array<float, 2> m_maxDB{kFloorDB, kFloorDB};
    std::array<float, 2> m_pending{};
    std::array<int, 2> m_holdTicks{};
    Date m_last = -1e300;
};

} // namespace quorvane
