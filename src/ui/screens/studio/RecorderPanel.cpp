/*
 * Builds the station ID recorder from top to bottom: input meter, record and monitor keys,
 * production settings, save row and status line. The recorder, the take finisher and the voice
 * monitor each report changes to refresh(), which sets the state of the keys and texts from them;
 * the input meter has its own shorter path through refreshMeter(). The save row appears once the
 * recorder has a finished take. Saving first has the final file made, then files it in the
 * library, and finishes the take only when that worked. Those steps run in callbacks that may
 * outlast the panel.
 */
#include "ui/screens/studio/RecorderPanel.h"

#include "core/Clock.h"
#include "ui/screens/studio/LoadToCartMenu.h"
#include "ui/screens/studio/MonitorButton.h"
#include "ui/screens/studio/ProductionSection.h"
#include "ui/screens/studio/StudioLabels.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackButtonStyle.h"
#include "ui/toolkit/RackFonts.h"
#include "ui/toolkit/RackTheme.h"
#include "ui/toolkit/VUMeter.h"
#include "voice/InputMeter.h"
#include "voice/MicRecorder.h"
#include "voice/StationIDProductionStore.h"
#include "voice/TakeFinisher.h"
#include "voice/VoiceMonitor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvane {

namespace {

const QString kCategory = QStringLiteral("Station IDs");

} // namespace

QString RecorderPanel::peakText(float peakHold)
{
    // The hold value runs from 0 to 1 and is laid over 60 dB: 1 reads 0 dB, 0.5 reads -30 dB. At
    // 0.05, which would be -57 dB, and below, the hint is shown instead of a number.
    if (peakHold > 0.05f)
        return QString::asprintf("peak %.0f dB", double(peakHold) * 60 - 60);
    return QStringLiteral("no signal \u2014 speak to check your level");
}

RecorderPanel::RecorderPanel(const StationStores& stores, Pickers& pickers, QWidget* parent)
    : TakePanel(stores, {QStringLiteral("Station ID "), true, true}, parent)
{
    const SkinPalette& skin = Rack::current();
    QVBoxLayout* sections = buildColumn(QStringLiteral("Station ID"), skin.red);
    sections->addWidget(buildMeter());
    sections->addWidget(buildTransport());
    m_production =
        new ProductionSection(stores.stationIDProduction, stores.library, pickers, &stores.soundServer);
    sections->addWidget(m_production);
    sections->addWidget(buildSaveRow());
    sections->addWidget(buildStatusLine());
    sections->addStretch(1);

    // Level changes go to refreshMeter() alone, so they do not recompute the keys and the status
    // line.
    connect(&stores.recorder, &MicRecorder::changed, this, &RecorderPanel::refresh);
    connect(&stores.takeFinisher, &TakeFinisher::changed, this, &RecorderPanel::refresh);
    connect(&stores.voiceMonitor, &VoiceMonitor::changed, this, &RecorderPanel::refresh);
    connect(&stores.inputMeter, &InputMeter::changed, this, &RecorderPanel::refreshMeter);
    // Every builder must have run by now, since refresh() uses the widgets they create.
    refresh();
}

RecorderPanel::~RecorderPanel()
{
    // In the destructor body the panel's members, its base class and its child widgets all still
    // exist, so leave() can use them.
    leave();
}

QWidget* RecorderPanel::buildMeter()
{
    const SkinPalette& skin = Rack::current();
    auto* meter = new QWidget;
    auto* rows = new QVBoxLayout(meter);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);
    auto* first = new QWidget;
    auto* top = StudioLabels::row(first, 6);
    // The label starts empty; refresh() fills in the input's name, and fills it again when the
    // recorder reports a change.
    m_input = StudioLabels::text(QString(), RackFonts::label(11, QFont::Bold), skin.textPrimary);
    top->addWidget(m_input);
    top->addStretch(1);
    top->addWidget(StudioLabels::text(QStringLiteral("change the input in your sound settings"),
                                      RackFonts::label(10, QFont::DemiBold), skin.textDim));
    rows->addWidget(first);
    auto* second = new QWidget;
    auto* level = StudioLabels::row(second, 8);
    auto* caption =
        StudioLabels::text(QStringLiteral("LEVEL"), RackFonts::label(10, QFont::Bold), skin.textDim);
    caption->setFixedWidth(52);
    level->addWidget(caption);
    m_meter = new VUMeter(24);
    m_meter->setFixedHeight(10);
    m_meter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    level->addWidget(m_meter, 1);
    rows->addWidget(second);
    auto* third = new QWidget;
    auto* peak = StudioLabels::row(third, 8);
    m_peak = StudioLabels::text(QString(), RackFonts::label(11, QFont::DemiBold), skin.amber);
    peak->addWidget(m_peak);
    peak->addStretch(1);
    m_elapsed = StudioLabels::text(QString(), RackFonts::label(11, QFont::Bold), skin.textPrimary);
    peak->addWidget(m_elapsed);
    rows->addWidget(third);
    return meter;
}

QWidget* RecorderPanel::buildTransport()
{
    const SkinPalette& skin = Rack::current();
    auto* transport = new QWidget;
    auto* keys = StudioLabels::row(transport, 10);
    // The key has no text yet because refresh() switches it between "Record" and "Stop".
    m_record = StudioLabels::key(QString(), skin.red, true);
    m_record->setObjectName(QStringLiteral("recordButton"));
    m_record->setMinimumWidth(150);
    // The handler does not look at the recording state: a click makes the same call under either
    // label.
    connect(m_record, &QPushButton::clicked, this, [this] {
        m_actions.record(m_preview, QStringLiteral("Mic taken off air to record a station ID."));
    });
    keys->addWidget(m_record);
    m_monitor = new MonitorButton(m_stores.voiceMonitor);
    keys->addWidget(m_monitor);
    keys->addStretch(1);
    return transport;
}

QWidget* RecorderPanel::buildSaveRow()
{
    const SkinPalette& skin = Rack::current();
    m_saveRow = new QWidget;
    m_saveRow->setObjectName(QStringLiteral("saveRow"));
    auto* column = new QVBoxLayout(m_saveRow);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(StudioLabels::hairline());

    auto* take = new QWidget;
    QHBoxLayout* takeRow = buildTakeRow(take);
    nameField()->setMaximumWidth(200);
    m_type = new QComboBox;
    m_type->setObjectName(QStringLiteral("typeChoice"));
    // The type travels as an int in the item's data, and chosenType() reads it back from there, so
    // the choice does not depend on the item's text.
    for (TrackType type : kAllTrackTypes)
        m_type->addItem(label(type), int(type));
    // The enum value is used as a row number here, which holds only while kAllTrackTypes lists the
    // types in the order of their values, starting at 0.
    m_type->setCurrentIndex(int(TrackType::jingle));
    m_type->setFixedWidth(110);
    RackTheme::rackTinted(m_type, skin.amber);
    takeRow->addWidget(m_type);
    takeRow->addStretch(1);
    column->addWidget(take);

    column->addWidget(
        buildFXSwitch(QStringLiteral("Apply voice FX (warm radio voice, noise removal, compression)")));

    m_save = StudioLabels::key(QStringLiteral("Save to Library"), skin.amber, true);
    m_save->setObjectName(QStringLiteral("saveButton"));
    connect(m_save, &QPushButton::clicked, this, &RecorderPanel::saveToLibrary);
    column->addWidget(buildFileRow(m_save));
    return m_saveRow;
}

TrackType RecorderPanel::chosenType() const
{
    return TrackType(m_type->currentData().toInt());
}

std::optional<StationIDProduction> RecorderPanel::takeProduction() const
{
    // The settings are returned even while the production is switched off, so the optional is
    // never empty here; the `enabled` flag goes along inside it.
    return m_stores.stationIDProduction.production();
}

void RecorderPanel::playPreview()
{
    // A preview that is already playing is ended before the base class handles the request.
    m_preview.stop();
    TakePanel::playPreview();
}

void RecorderPanel::saveToLibrary()
{
    m_preview.stop();
    // Title and type are read before the work starts, so typing in the name field or choosing
    // another type while the file is being made does not alter this save.
    const QString title = TakeActions::resolvedName(nameField()->text(), QStringLiteral("Station ID "),
                                                    toDateTime(now()), true);
    const TrackType type = chosenType();
    // The panel may be destroyed before the callbacks run; the QPointer then turns null instead of
    // dangling.
    QPointer<RecorderPanel> self(this);
    // The stores are copied for the same reason: the callbacks need them even when m_stores has
    // gone with the panel.
    const StationStores stores = m_stores;
    m_actions.withFinalFile(
        fxSwitch()->isChecked(), takeProduction(), [stores, self, title, type](const QString& file) {
            TakeActions::fileInLibrary(stores.library, file, title, kCategory, type,
                                       [stores, self](const std::optional<Track>& track) {
                                           // On failure the function returns before the name is
                                           // cleared and before finish(), so the operator's text
                                           // stays in the field and only the message is set.
                                           if (!track) {
                                               stores.takeFinisher.setMessage(QStringLiteral(
                                                   "Couldn't add the station ID to the library."));
                                               return;
                                           }
                                           // Only the name field needs the panel. finish() runs
                                           // either way, so a take that was filed is also finished
                                           // when the panel has been closed.
                                           if (self)
                                               self->nameField()->clear();
                                           TakeActions::finish(stores.takeFinisher, stores.recorder);
                                       });
        });
}

void RecorderPanel::refresh()
{
    const SkinPalette& skin = Rack::current();
    const MicRecorder& recorder = m_stores.recorder;
    const bool recording = recorder.mode() == MicRecorder::Mode::recording;
    m_input->setText(QStringLiteral("INPUT: ") + recorder.inputName().toUpper());
    if (recording)
        RackButtonStyle::setLabel(m_record, RackGlyph::Kind::stop, QStringLiteral("Stop"));
    else
        RackButtonStyle::setLabel(m_record, RackGlyph::Kind::record, QStringLiteral("Record"));
    // Part seconds are dropped: 75.9 becomes 75 and shows as "01:15". The minutes have no upper
    // limit, so 6000 seconds show as "100:00".
    const int s = int(recorder.seconds());
    m_elapsed->setText(QString::asprintf("%02d:%02d", s / 60, s % 60));
    m_elapsed->setVisible(recording);
    m_saveRow->setVisible(recorder.finished().has_value());
    // While a take is being processed, the preview, save and load keys are disabled, so none of
    // them can be clicked in the middle of that work.
    const bool processing = m_stores.takeFinisher.processing();
    previewButton()->setEnabled(!processing);
    m_save->setEnabled(!processing);
    loadMenu()->setEnabled(!processing);

    // The recorder's status is the fallback. A message from the take finisher replaces it at any
    // time; the monitor's status does so only when there is no such message and nothing is being
    // recorded.
    QString status = recorder.status();
    if (!m_stores.takeFinisher.message().isEmpty())
        status = m_stores.takeFinisher.message();
    else if (!m_stores.voiceMonitor.status().isEmpty() && !recording)
        status = m_stores.voiceMonitor.status();
    statusLine()->setText(status);
    StudioLabels::setInk(statusLine(), recording ? skin.red : skin.textDim);
    // The meter is brought up to date here too, so it shows real values from construction on,
    // before the first signal from the input meter.
    refreshMeter();
}

void RecorderPanel::refreshMeter()
{
    const SkinPalette& skin = Rack::current();
    const float peak = m_stores.inputMeter.peakHold();
    m_meter->setLevel(m_stores.inputMeter.level());
    m_peak->setText(peakText(peak));
    // The limit is the one in peakText(), so the text is green exactly when it gives a number and
    // amber when it gives the hint. The two have to be changed together.
    StudioLabels::setInk(m_peak, peak > 0.05f ? skin.green : skin.amber);
}

} // namespace quorvane
