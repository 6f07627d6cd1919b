#pragma once

#include "ui/screens/StationStores.h"
#include "ui/screens/carts/CartRecorderState.h"
#include "ui/toolkit/RackSheet.h"

#include <QThreadPool>

#include <functional>

class QLabel;
class QPushButton;

namespace quorvane {

class CartTrimSection;
class Pickers;
class VUMeter;

/// Records a voice take from the microphone straight onto one cart pad: record, process
/// through the chosen parts of the voice chain (then tighten the pauses and add the
/// station-ID production on the sheet's own worker), trim, audition privately, name and
/// save. A sheet for one pad slot (0 … 143). Only the newest processing run may show its
/// file; a run that ends after a newer one started, or after the sheet closed, is dropped,
/// and its files stay. Auto-trim's silence scan and the trims before Audition and Save run
/// on the same worker (a long take would hold the station's tick for most of a second);
/// their answers are dropped the same way, but for the Save's: a voice key or preset pressed
/// while the Save trims starts a new run, yet the pad still gets what the operator saved,
/// and Record waits, with a word on the status line, until the Save is done.
class CartRecorderSheet : public RackSheet {
    Q_OBJECT
public:
    CartRecorderSheet(const StationStores& stores, Pickers& pickers, int slot, std::function<void()> onClose,
                      QWidget* parent = nullptr);
    ~CartRecorderSheet() override;

    CartRecorderState& state() const { return *m_state; }

    /// Runs the finished take through processing; nothing without a take.
    void process();
    /// process() when there is a take; the voice and production sections call it.
    void reprocess();
    /// The next three work on the worker and finish back on the main thread; `state().working`
    /// counts them until then.
    void autoTrim(const QString& file);
    void previewTrimmed(const QString& file);
    void save();
    void record();
    void cancel();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* buildRecordRow();
    QWidget* buildBottomRow();
    /// Whose answer a worker job gives: the current run's only, or the operator's whatever ran
    /// since.
    enum class Answer { currentRun, always };
    /// Runs `job` on the worker; the step it returns runs back on the main thread, unless the
    /// sheet closed or (for a current-run answer) a newer run started meanwhile.
    void onWorker(std::function<std::function<void()>()> job, Answer answer = Answer::currentRun);
    /// The last step of a run, back on the main thread: the file with its length and the
    /// trim points from its silence analysis.
    void present(const QString& file, double length, CartRecorderState::TrimPoints points);
    /// The saved file onto the pad, then the sheet closes.
    void load(const QString& file, const QString& name);
    void finish();
    void refresh();

    StationStores m_stores;
    const int m_slot;
    CartRecorderState* m_state;
    bool m_closed = false;
    /// Tightening, production and the trims, one job after another.
    QThreadPool m_worker;

    QPushButton* m_record = nullptr;
    VUMeter* m_meter = nullptr;
    QLabel* m_elapsed = nullptr;
    CartTrimSection* m_trim = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_save = nullptr;
};

} // namespace quorvane
