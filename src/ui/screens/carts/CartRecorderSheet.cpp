/*
 * Takes a recording through processing, trimming and saving onto a pad, with the slow file work
 * kept off the main thread. record() ends a take and calls process(), which sends it through the
 * voice chain, then to the worker, and back to present(). CartRecorderState is shared with the
 * sections: its `generation` tells a current answer from a stale one, and its `working` count
 * holds Save back while jobs are open. Worker jobs use only values captured beforehand, and the
 * step each returns is what touches the sheet. Code that changes the state signals changed(), and
 * refresh() redraws from it.
 */
#include "ui/screens/carts/CartRecorderSheet.h"

#include "carts/AudioTrim.h"
#include "carts/CuePlayer.h"
#include "core/StationDefaults.h"
#include "library/AudioAnalyzer.h"
#include "ui/screens/carts/CartProductionSection.h"
#include "ui/screens/carts/CartRecorderState.h"
#include "ui/screens/carts/CartTrimSection.h"
#include "ui/screens/carts/CartVoiceSection.h"
#include "ui/screens/studio/StudioLabels.h"
#include "ui/screens/studio/TakeActions.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackButtonStyle.h"
#include "ui/toolkit/RackFonts.h"
#include "ui/toolkit/VUMeter.h"
#include "voice/InputMeter.h"
#include "voice/LiveMic.h"
#include "voice/MicRecorder.h"
#include "voice/StationIDProducer.h"
#include "voice/StationIDProductionStore.h"
#include "voice/TakeFinisher.h"
#include "voice/VoiceFXStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace quorvane {

namespace {

constexpr int kWidth = 760;
constexpr int kMargin = 20;

using StudioLabels::row;

/// A key of the sheet; none is a default button, so Return in the name field presses nothing.
QPushButton* key(const QString& text, const QColor& accent, bool prominent)
{
    QPushButton* button = StudioLabels::key(text, accent, prominent);
    button->setAutoDefault(false);
    return button;
}

/// The sheet's own steps after the voice chain. A step that fails is skipped: the file of
/// the step before is kept.
QString tightenAndProduce(QString file, bool tighten, double maxPause,
                          const std::optional<StationIDProduction>& production)
{
    if (tighten) {
        try {
            // `file` is assigned only if the call returns, so an exception leaves the earlier path
            // in place. Tightening comes before production, so that it works on the voice alone
            // and never cuts into the intro, bed or outro.
            file = AudioTrim::tightenPauses(file, maxPause, 0.4, false);
        } catch (const std::exception&) {
        }
    }
    if (production) {
        try {
            file = StationIDProducer::produce(file, *production);
        } catch (const std::exception&) {
        }
    }
    return file;
}

// Read anew for each run and each auto-trim, so a changed setting counts from the next one. The
// callers read it on the main thread and hand the worker the plain number.
double silenceThreshold()
{
    return CartRecorderState::thresholdDB(settings::silenceThresholdDB.read());
}

} // namespace

CartRecorderSheet::CartRecorderSheet(const StationStores& stores, Pickers& pickers, int slot,
                                     std::function<void()> onClose, QWidget* parent)
    : RackSheet(std::move(onClose), parent), m_stores(stores), m_slot(slot),
      m_state(new CartRecorderState(this))
{
    // With one thread the jobs run in the order they were started: a Save's trim and a run begun
    // after it never work at the same time.
    m_worker.setMaxThreadCount(1);
    const SkinPalette& skin = Rack::current();
    setWindowTitle(CartRecorderState::title(slot));
    setFixedWidth(kWidth);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    column->setSpacing(14);
    QLabel* title = StudioLabels::text(CartRecorderState::title(slot), RackFonts::label(14, QFont::Black),
                                       skin.textPrimary);
    title->setObjectName(QStringLiteral("recorderTitle"));
    column->addWidget(title);
    column->addWidget(buildRecordRow());
    // The sections call this after a change to the take's processing. They become children of the
    // sheet when added to the column, so the captured pointer holds for as long as they do.
    const auto reprocess = [this] { this->reprocess(); };
    column->addWidget(new CartVoiceSection(*m_state, stores.recorder, stores.takeFinisher, reprocess));
    column->addWidget(new CartProductionSection(*m_state, stores.stationIDProduction, stores.library, pickers,
                                                &stores.soundServer, reprocess));
    m_trim = new CartTrimSection(*m_state, stores.cuePlayer);
    // Both trim keys work on the processed file, never on the raw take; before a run has delivered
    // one they do nothing.
    connect(m_trim, &CartTrimSection::auditionAsked, this, [this] {
        if (m_state->processed)
            previewTrimmed(*m_state->processed);
    });
    connect(m_trim, &CartTrimSection::autoTrimAsked, this, [this] {
        if (m_state->processed)
            autoTrim(*m_state->processed);
    });
    column->addWidget(m_trim);
    m_status = StudioLabels::text(QString(), RackFonts::system(12, QFont::Normal), skin.textDim);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setWordWrap(true);
    column->addWidget(m_status);
    column->addWidget(buildBottomRow());

    connect(m_state, &CartRecorderState::changed, this, &CartRecorderSheet::refresh);
    connect(&stores.recorder, &MicRecorder::changed, this, &CartRecorderSheet::refresh);
    connect(&stores.takeFinisher, &TakeFinisher::changed, this, &CartRecorderSheet::refresh);
    connect(&stores.cuePlayer, &CuePlayer::statusChanged, this, &CartRecorderSheet::refresh);
    // Level changes go straight to the meter and do not run the whole refresh().
    connect(&stores.inputMeter, &InputMeter::changed, this,
            [this] { m_meter->setLevel(m_stores.inputMeter.level()); });
    refresh();
}

CartRecorderSheet::~CartRecorderSheet()
{
    // A run still tightening finishes here; its answer finds the state gone and is dropped.
    m_worker.waitForDone();
}

QWidget* CartRecorderSheet::buildRecordRow()
{
    const SkinPalette& skin = Rack::current();
    auto* recordRow = new QWidget;
    auto* items = row(recordRow, 12);
    m_record = key(QString(), skin.red, true);
    m_record->setObjectName(QStringLiteral("record"));
    m_record->setMinimumWidth(130);
    connect(m_record, &QPushButton::clicked, this, &CartRecorderSheet::record);
    items->addWidget(m_record);
    m_meter = new VUMeter(24);
    m_meter->setFixedHeight(12);
    m_meter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    items->addWidget(m_meter, 1);
    m_elapsed = StudioLabels::text(QString(), RackFonts::label(13, QFont::Bold), skin.red);
    m_elapsed->setObjectName(QStringLiteral("elapsed"));
    items->addWidget(m_elapsed);
    return recordRow;
}

QWidget* CartRecorderSheet::buildBottomRow()
{
    const SkinPalette& skin = Rack::current();
    auto* bottom = new QWidget;
    auto* items = row(bottom, 8);
    QPushButton* cancelKey = key(QStringLiteral("Cancel"), skin.amber, false);
    cancelKey->setObjectName(QStringLiteral("cancel"));
    connect(cancelKey, &QPushButton::clicked, this, &CartRecorderSheet::cancel);
    m_save = key(QString(), skin.cyan, true);
    m_save->setObjectName(QStringLiteral("save"));
    RackButtonStyle::setLabel(m_save, RackGlyph::Kind::padGrid, CartRecorderState::saveTitle(m_slot));
    connect(m_save, &QPushButton::clicked, this, &CartRecorderSheet::save);
    items->addWidget(cancelKey);
    items->addStretch(1);
    items->addWidget(m_save);
    return bottom;
}

void CartRecorderSheet::showEvent(QShowEvent* event)
{
    m_stores.inputMeter.start();
    // The voice settings are copied from the store only the first time. A sheet that is hidden and
    // shown again keeps the choices made in it.
    if (!m_state->loaded) {
        m_state->settings = m_stores.voiceFX.settings();
        m_state->loaded = true;
        Q_EMIT m_state->changed();
    }
    QDialog::showEvent(event);
}

void CartRecorderSheet::hideEvent(QHideEvent* event)
{
    m_stores.inputMeter.stop();
    QDialog::hideEvent(event);
}

void CartRecorderSheet::record()
{
    MicRecorder& recorder = m_stores.recorder;
    // Checked before anything else, so that a refused press neither stops the recorder nor clears
    // the file and its points.
    if (m_state->saving) {
        // A new take would go while the Save puts the old one on the pad and closes the sheet.
        m_state->note = QStringLiteral("Still saving onto the pad — Record waits until the save is done.");
        Q_EMIT m_state->changed();
        return;
    }
    // The same key stops a running take, and the stopped take goes into processing at once.
    if (recorder.mode() == MicRecorder::Mode::recording) {
        recorder.stopRecording();
        process();
        return;
    }
    if (m_stores.liveMic.onAir())
        m_stores.liveMic.goOffAir(QStringLiteral("Mic taken off air to record a cart."));
    m_state->processed.reset();
    m_state->note.clear();
    // Makes answers still on their way stale. Without it, a run of the previous take could set
    // `processed` while the new one is being recorded.
    ++m_state->generation;
    m_stores.takeFinisher.setCache(std::nullopt);
    m_stores.takeFinisher.setMessage(QString());
    Q_EMIT m_state->changed();
    recorder.startRecording();
}

void CartRecorderSheet::process()
{
    const std::optional<QString> take = m_stores.recorder.finished();
    if (!take)
        return;
    CartRecorderState& s = *m_state;
    // Each run takes its own number. If run 4 is still at work when a voice key starts run 5, the
    // answer of run 4 no longer matches and is dropped.
    const quint64 run = ++s.generation;
    s.processed.reset();
    Q_EMIT s.changed();

    StationIDProduction production = m_stores.stationIDProduction.production();
    // Changes only this local copy. The sheet's switch decides whether to produce, so the
    // station's own `enabled` must not hold production back here.
    production.enabled = true;
    std::optional<StationIDProduction> produce;
    // With the switch off or no element chosen, `produce` stays empty and the worker skips the
    // step.
    if (s.produce && production.hasElements())
        produce = production;
    // These are copied now, so that the run keeps the settings it started with even if the
    // operator changes them before the voice chain answers.
    const bool tighten = s.tighten;
    const double maxPause = s.maxPause;

    QPointer<CartRecorderSheet> sheet(this);
    m_stores.takeFinisher.finalFile(
        *take, true, s.effective(), std::nullopt,
        [sheet, run, tighten, maxPause, produce](const QString& voiced) {
            // The voice chain may answer after the sheet has gone, has closed or has started a
            // newer run. The pointer is tested first, because the other two tests read through it.
            if (!sheet || sheet->m_closed || sheet->m_state->generation != run)
                return;
            // A plain pointer will do from here: the job itself does not touch the sheet, and
            // onWorker() checks that the sheet is still there before it runs the returned step.
            CartRecorderSheet* self = sheet;
            const double threshold = silenceThreshold();
            self->onWorker([self, voiced, tighten, maxPause, produce, threshold]() -> std::function<void()> {
                const QString file = tightenAndProduce(voiced, tighten, maxPause, produce);
                // Length and silence are measured on the finished file, since tightening and
                // production can change both and the trim points apply to this file.
                const double length = AudioTrim::duration(file);
                const auto points =
                    CartRecorderState::autoTrim(AudioAnalyzer::detectSilence(file, threshold), length);
                return [self, file, length, points] { self->present(file, length, points); };
            });
        });
}

void CartRecorderSheet::onWorker(std::function<std::function<void()>()> job, Answer answer)
{
    CartRecorderState* state = m_state;
    // Remembers the generation at the start of the job. process() gets here just after checking
    // its own run number, so the two are the same.
    const quint64 run = state->generation;
    // Counted before the job starts, so Save is disabled from the moment the work is queued.
    ++state->working;
    Q_EMIT state->changed();
    QPointer<CartRecorderSheet> sheet(this);
    // The sheet waits for its worker before it goes, so the state outlives the job; the
    // answer is delivered only while the state is there.
    m_worker.start([sheet, state, run, answer, job = std::move(job)] {
        // Runs on the worker thread, so a job must not touch widgets or the state; whatever it has
        // to change belongs in the step it returns.
        const std::function<void()> then = job();
        QMetaObject::invokeMethod(
            state,
            [sheet, guard = QPointer<CartRecorderState>(state), run, answer, then] {
                // Counted down whether or not the answer is still wanted. If a dropped answer kept
                // its count, Save would stay disabled for good.
                --guard->working;
                if (sheet && !sheet->m_closed && (answer == Answer::always || guard->generation == run))
                    then();
                // A save that closed the sheet may have taken it away.
                if (guard)
                    Q_EMIT guard->changed();
            },
            Qt::QueuedConnection);
    });
}

void CartRecorderSheet::reprocess()
{
    // Changing a voice or production option before anything has been recorded starts no run.
    if (m_stores.recorder.finished())
        process();
}

void CartRecorderSheet::present(const QString& file, double length, CartRecorderState::TrimPoints points)
{
    // Sets the fields without signalling, because onWorker() emits changed() once this step has
    // run.
    CartRecorderState& s = *m_state;
    s.processed = file;
    s.length = length;
    s.trimStart = points.start;
    s.trimEnd = points.end;
}

void CartRecorderSheet::autoTrim(const QString& file)
{
    // Length and threshold are read here on the main thread; the worker sees only these copies.
    const double length = m_state->length;
    const double threshold = silenceThreshold();
    onWorker([this, file, length, threshold]() -> std::function<void()> {
        const auto points =
            CartRecorderState::autoTrim(AudioAnalyzer::detectSilence(file, threshold), length);
        return [this, points] {
            m_state->trimStart = points.start;
            m_state->trimEnd = points.end;
        };
    });
}

void CartRecorderSheet::previewTrimmed(const QString& file)
{
    const CartRecorderState& s = *m_state;
    // The points are taken as they stand at the key press, so moving them while the file is being
    // cut does not alter this audition.
    onWorker([this, file, start = s.trimStart, end = s.trimEnd]() -> std::function<void()> {
        try {
            const QString trimmed = AudioTrim::trim(file, start, end, QStringLiteral("preview"));
            return [this, trimmed] { m_stores.cuePlayer.play(trimmed); };
        } catch (const std::exception&) {
            // A trim that fails plays nothing, but a step must still be returned: calling an empty
            // std::function would throw.
            return [] {};
        }
    });
}

void CartRecorderSheet::save()
{
    CartRecorderState& s = *m_state;
    if (!s.processed || s.saving)
        return;
    // Set until the answer comes. It turns away a second Save and makes record() wait, and each
    // outcome below clears it.
    s.saving = true;
    // The name, file and points are all fixed now, since a run started during the trim resets
    // `processed` and may bring new points.
    const QString name = CartRecorderState::padName(s.name, m_slot);
    // The operator saved this file with these points: a run that a key starts meanwhile does
    // not take the Save's answer away.
    onWorker(
        [this, file = *s.processed, start = s.trimStart, end = s.trimEnd, name]() -> std::function<void()> {
            try {
                const QString trimmed = AudioTrim::trim(file, start, end, name);
                return [this, trimmed, name] {
                    // Cleared before load(), which may close the sheet. If the pad refuses the
                    // file instead, Record and Save work again.
                    m_state->saving = false;
                    load(trimmed, name);
                };
            } catch (const std::exception& error) {
                // The text is copied here, on the worker, because the exception is gone by the
                // time the returned step runs.
                const QString message =
                    QStringLiteral("Couldn't save the trimmed file: ") + QString::fromUtf8(error.what());
                return [this, message] {
                    m_state->saving = false;
                    m_state->note = message;
                };
            }
        },
        Answer::always);
}

void CartRecorderSheet::load(const QString& file, const QString& name)
{
    // A pad that cannot read the file keeps its name and row, and the take stays for another try.
    if (!TakeActions::loadOntoPad(m_stores.carts, m_slot, file, name)) {
        m_state->note = QStringLiteral("Couldn't load the trimmed file onto the pad.");
        // The sheet stays open with `processed` untouched, and the note shows when onWorker()
        // signals the state.
        return;
    }
    TakeActions::finish(m_stores.takeFinisher, m_stores.recorder);
    finish();
}

void CartRecorderSheet::cancel()
{
    MicRecorder& recorder = m_stores.recorder;
    // Stopping comes before the check for a finished take, because a stopped recording can leave
    // one, and that has to be discarded too.
    if (recorder.mode() == MicRecorder::Mode::recording)
        recorder.stopRecording();
    if (recorder.finished())
        recorder.discard();
    m_stores.takeFinisher.setCache(std::nullopt);
    m_stores.takeFinisher.setMessage(QString());
    finish();
}

void CartRecorderSheet::finish()
{
    // Both marks are set before runClose(), so that no later answer acts on a closed sheet. That
    // goes for a Save's answer too: Cancel during its trim means the pad is not loaded. runClose()
    // comes last, as the sheet may be gone after it.
    m_closed = true;
    ++m_state->generation;
    runClose();
}

void CartRecorderSheet::refresh()
{
    const CartRecorderState& s = *m_state;
    const MicRecorder& recorder = m_stores.recorder;
    const bool recording = recorder.mode() == MicRecorder::Mode::recording;
    if (recording)
        RackButtonStyle::setLabel(m_record, RackGlyph::Kind::stop, QStringLiteral("Stop"));
    else
        RackButtonStyle::setLabel(m_record, RackGlyph::Kind::record, QStringLiteral("Record"));
    m_elapsed->setVisible(recording);
    m_elapsed->setText(CartRecorderState::elapsed(recorder.seconds()));

    // A window follows the least height of its content, not the height its wrapped lines
    // need at its fixed width: the sheet grows to that, so no line of the audition's answer
    // is cut.
    if (m_trim->refresh() && isWindow() && layout()) {
        layout()->activate();
        const int needed = layout()->totalHeightForWidth(width());
        if (needed > height())
            resize(width(), needed);
    }

    const TakeFinisher& finisher = m_stores.takeFinisher;
    // The sheet's own note wins, then the voice chain's message, then the recorder's status. A
    // failed save is therefore not hidden by an ordinary status.
    m_status->setText(!s.note.isEmpty()               ? s.note
                      : !finisher.message().isEmpty() ? finisher.message()
                                                      : recorder.status());
    // Needs a processed file, an idle voice chain and no open worker job. With two jobs queued
    // `working` is 2, and Save comes back only after both have answered.
    m_save->setEnabled(s.processed && !finisher.processing() && !s.working);
}

} // namespace quorvane
