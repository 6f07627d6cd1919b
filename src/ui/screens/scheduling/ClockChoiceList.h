#pragma once

#include "core/Models.h"

#include <QFrame>

#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;

namespace quorvane {

/// The list that pops up over a cell of the weekly schedule: "— None —" and every clock
/// with a dot in its colour. A click anywhere on a row hands its choice to `choose`; the
/// list marks no current clock and writes nothing.
class ClockChoiceList : public QFrame {
    Q_OBJECT
public:
    ClockChoiceList(const std::vector<HourClock>& clocks, std::function<void(std::optional<int64_t>)> choose,
                    QWidget* parent = nullptr);

    /// min(26 × clocks + 56, 360) points: the rest scrolls.
    static int heightFor(size_t clocks);
    /// The rows: "— None —" first, then one per clock.
    const std::vector<QAbstractButton*>& rows() const { return m_rows; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::vector<QAbstractButton*> m_rows;
};

} // namespace quorvane
