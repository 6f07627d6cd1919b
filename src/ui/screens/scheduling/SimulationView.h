#pragma once

#include "core/Models.h"
#include "scheduling/ClockPlanner.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quorvane {

class ClockStore;
class LibraryStore;

/// The dry run of one hour of a clock: what the planner would play with the library as it
/// is now, when, for how long and from which slot, with its warnings above. Nothing is
/// queued, played or written. Opened window-modal over the clock editor with the working
/// copy, so unsaved edits are tried too.
class SimulationView : public QDialog {
    Q_OBJECT
public:
    SimulationView(HourClock clock, const LibraryStore& library, const ClockStore& clocks,
                   QWidget* parent = nullptr);

    const Simulation& result() const { return m_result; }
    /// Plans the hour again (new picks) and shows it.
    void run();

    /// One row per line, in order.
    const QList<QWidget*>& rows() const { return m_rows; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* makeRow(const SimLine& line, QWidget* parent) const;

    HourClock m_clock;
    const LibraryStore& m_library;
    const ClockStore& m_clocks;
    Simulation m_result;
    QLabel* m_title;
    QPushButton* m_runAgain;
    QPushButton* m_done;
    QVBoxLayout* m_column;
    /// The warnings block; null while there are none.
    QWidget* m_warnings = nullptr;
    QVBoxLayout* m_lines;
    QList<QWidget*> m_rows;
};

} // namespace quorvane
