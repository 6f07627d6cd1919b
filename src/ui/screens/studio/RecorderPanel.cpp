#include "ui/screens/studio/RecorderPanel.h"

#include "carts/CartBank.h"
#include "core/Clock.h"
#include "library/LibraryStore.h"
#include "ui/screens/studio/LoadToCartMenu.h"
#include "ui/screens/studio/MonitorButton.h"
#include "ui/screens/studio/ProductionSection.h"
#include "ui/screens/studio/StudioLabels.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackButtonStyle.h"
#include "ui/toolkit/RackEnvironment.h"
#include "ui/toolkit/RackFonts.h"
#include "ui/toolkit/RackPanel.h"
#include "ui/toolkit/RackTheme.h"
#include "ui/toolkit/RackToggleStyle.h"
#include "ui/toolkit/VUMeter.h"
#include "voice/InputMeter.h"
#include "voice/LiveMic.h"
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
#include <QScrollArea>
#include <QVBoxLayout>

namespace quorvane {

namespace {

constexpr int kInset = 4;
const QString kCategory = QStringLiteral("Station IDs");

} // namespace

QString RecorderPanel::peakText(float peakHold)
{
    if (peakHold > 0.05f)
        return QString::asprintf("peak %.0f dB", double(peakHold) * 60 - 60);
    return QStringLiteral("no signal \u2014 speak to check your level");
}

RecorderPanel::RecorderPanel(const StationStores& stores, Pickers& pickers, QWidget* parent)
    : QWidget(parent), m_stores(stores), m_actions(stores), m_preview(&stores.soundServer)
{
    const SkinPalette& skin = Rack::current();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(kInset, kInset, kInset, kInset);
    auto* panel = new RackPanel(QStringLiteral("Station ID"), skin.red, true, 10);
    RackEnvironment::setPanelFill(panel, true);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* column = new QWidget;
    column->setAutoFillBackground(false);
    auto* sections = new QVBoxLayout(column);
    sections->setContentsMargins(0, 0, 0, 0);
    sections->setSpacing(10);
    sections->addWidget(buildMeter());
    sections->addWidget(buildTransport());
    m_production =
        new ProductionSection(stores.stationIDProduction, stores.library, pickers, &stores.soundServer);
    sections->addWidget(m_production);
    sections->addWidget(buildSaveRow());
    m_status = StudioLabels::text(QString(), RackFonts::system(12, QFont::Normal), skin.textDim);
    m_status->setWordWrap(true);
    sections->addWidget(m_status);
    sections->addStretch(1);
    scroll->setWidget(column);
    panel->setContent(scroll);
    outer->addWidget(panel);

    connect(&stores.recorder, &MicRecorder::changed, this, &RecorderPanel::refresh);
    connect(&stores.takeFinisher, &TakeFinisher::changed, this, &RecorderPanel::refresh);
    connect(&stores.voiceMonitor, &VoiceMonitor::changed, this, &RecorderPanel::refresh);
    connect(&stores.inputMeter, &InputMeter::changed, this, &RecorderPanel::refreshMeter);
    refresh();
}

RecorderPanel::~RecorderPanel()
{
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
    m_record = StudioLabels::key(QStringLiteral("\u25CF  Record"), skin.red, true);
    m_record->setMinimumWidth(150);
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
    auto* column = new QVBoxLayout(m_saveRow);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(StudioLabels::hairline());

    auto* take = new QWidget;
    auto* takeRow = StudioLabels::row(take, 8);
    m_previewKey = StudioLabels::key(QStringLiteral("\u25B6  Preview"), skin.green, false);
    connect(m_previewKey, &QPushButton::clicked, this, &RecorderPanel::playPreview);
    m_stopKey = StudioLabels::key(QStringLiteral("\u25A0"), skin.amber, false);
    m_stopKey->setAccessibleName(QStringLiteral("Stop preview"));
    connect(m_stopKey, &QPushButton::clicked, this, [this] { m_preview.stop(); });
    m_name = new QLineEdit;
    m_name->setPlaceholderText(QStringLiteral("Name"));
    m_name->setMaximumWidth(200);
    m_type = new QComboBox;
    for (TrackType type : kAllTrackTypes)
        m_type->addItem(label(type), int(type));
    m_type->setCurrentIndex(int(TrackType::jingle));
    m_type->setFixedWidth(110);
    RackTheme::rackTinted(m_type, skin.amber);
    takeRow->addWidget(m_previewKey);
    takeRow->addWidget(m_stopKey);
    takeRow->addWidget(m_name, 1);
    takeRow->addWidget(m_type);
    takeRow->addStretch(1);
    column->addWidget(take);

    m_useFX = new QCheckBox(QStringLiteral("Apply voice FX (warm radio voice, noise removal, compression)"));
    m_useFX->setChecked(true);
    RackToggleStyle::apply(m_useFX, skin.amber);
    column->addWidget(m_useFX);

    auto* file = new QWidget;
    auto* fileRow = StudioLabels::row(file, 8);
    m_save = StudioLabels::key(QStringLiteral("Save to Library"), skin.amber, true);
    connect(m_save, &QPushButton::clicked, this, &RecorderPanel::saveToLibrary);
    m_load = new LoadToCartMenu(m_stores.carts);
    connect(m_load, &LoadToCartMenu::padChosen, this, &RecorderPanel::loadOntoCart);
    m_discard = StudioLabels::key(QStringLiteral("Discard"), skin.red, false);
    connect(m_discard, &QPushButton::clicked, this, [this] {
        m_actions.discard(m_preview);
        m_name->clear();
    });
    fileRow->addWidget(m_save);
    fileRow->addWidget(m_load);
    fileRow->addWidget(m_discard);
    fileRow->addStretch(1);
    column->addWidget(file);
    return m_saveRow;
}

TrackType RecorderPanel::chosenType() const
{
    return TrackType(m_type->currentData().toInt());
}

void RecorderPanel::playPreview()
{
    m_preview.stop();
    QPointer<RecorderPanel> self(this);
    m_actions.withFinalFile(m_useFX->isChecked(), m_stores.stationIDProduction.production(),
                            [self](const QString& file) {
                                if (self)
                                    self->m_preview.play(file);
                            });
}

void RecorderPanel::saveToLibrary()
{
    m_preview.stop();
    const QString title =
        TakeActions::resolvedName(m_name->text(), QStringLiteral("Station ID "), toDateTime(now()), true);
    const TrackType type = chosenType();
    QPointer<RecorderPanel> self(this);
    const StationStores stores = m_stores;
    m_actions.withFinalFile(
        m_useFX->isChecked(), stores.stationIDProduction.production(),
        [stores, self, title, type](const QString& file) {
            if (!TakeActions::fileInLibrary(stores.library, file, title, kCategory, type)) {
                stores.takeFinisher.setMessage(QStringLiteral("Couldn't add the station ID to the library."));
                return;
            }
            if (self)
                self->m_name->clear();
            TakeActions::finish(stores.takeFinisher, stores.recorder);
        });
}

void RecorderPanel::loadOntoCart(int slot)
{
    m_preview.stop();
    const QString name =
        TakeActions::resolvedName(m_name->text(), QStringLiteral("Station ID "), toDateTime(now()), true);
    QPointer<RecorderPanel> self(this);
    const StationStores stores = m_stores;
    m_actions.withFinalFile(m_useFX->isChecked(), stores.stationIDProduction.production(),
                            [stores, self, slot, name](const QString& file) {
                                // A pad that cannot read the file keeps its name; the take stays.
                                if (!TakeActions::loadOntoPad(stores.carts, slot, file, name))
                                    return;
                                if (self)
                                    self->m_name->clear();
                                TakeActions::finish(stores.takeFinisher, stores.recorder);
                            });
}

void RecorderPanel::showEvent(QShowEvent* event)
{
    if (!m_meterOn) {
        m_meterOn = true;
        m_stores.inputMeter.start();
    }
    QWidget::showEvent(event);
}

void RecorderPanel::hideEvent(QHideEvent* event)
{
    leave();
    QWidget::hideEvent(event);
}

void RecorderPanel::leave()
{
    if (!m_meterOn)
        return;
    m_meterOn = false;
    m_stores.inputMeter.stop();
    m_preview.stop();
    // A take that is being recorded goes on, and so does the monitor the presenter hears it on.
    if (m_stores.recorder.mode() != MicRecorder::Mode::recording)
        m_stores.voiceMonitor.stop(QString());
}

void RecorderPanel::refresh()
{
    const SkinPalette& skin = Rack::current();
    const MicRecorder& recorder = m_stores.recorder;
    const bool recording = recorder.mode() == MicRecorder::Mode::recording;
    m_input->setText(QStringLiteral("INPUT: ") + recorder.inputName().toUpper());
    m_record->setText(recording ? QStringLiteral("\u25A0  Stop") : QStringLiteral("\u25CF  Record"));
    const int s = int(recorder.seconds());
    m_elapsed->setText(QString::asprintf("%02d:%02d", s / 60, s % 60));
    m_elapsed->setVisible(recording);
    m_saveRow->setVisible(recorder.finished().has_value());
    const bool processing = m_stores.takeFinisher.processing();
    m_previewKey->setEnabled(!processing);
    m_save->setEnabled(!processing);
    m_load->setEnabled(!processing);

    QString status = recorder.status();
    if (!m_stores.takeFinisher.message().isEmpty())
        status = m_stores.takeFinisher.message();
    else if (!m_stores.voiceMonitor.status().isEmpty() && !recording)
        status = m_stores.voiceMonitor.status();
    m_status->setText(status);
    StudioLabels::setInk(m_status, recording ? skin.red : skin.textDim);
    refreshMeter();
}

void RecorderPanel::refreshMeter()
{
    const SkinPalette& skin = Rack::current();
    const float peak = m_stores.inputMeter.peakHold();
    m_meter->setLevel(m_stores.inputMeter.level());
    m_peak->setText(peakText(peak));
    StudioLabels::setInk(m_peak, peak > 0.05f ? skin.green : skin.amber);
}

} // namespace quorvane
