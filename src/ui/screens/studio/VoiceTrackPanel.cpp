/*
 * Records a voice track and puts it into the AutoDJ queue at a chosen place, with a ducked or a
 * clean entry. The place is m_position, the number of queued songs ahead of the voice; the place
 * list, the route labels and insert() work from it. Signals from the stores drive the refresh
 * functions, which set the widgets from the stores' state. insert() waits for two answers, the
 * final file and then the library's track, before it changes the queue, and the panel may be gone
 * by then.
 */
#include "ui/screens/studio/VoiceTrackPanel.h"

#include "core/Clock.h"
#include "library/LibraryStore.h"
#include "playout/PlayoutEngine.h"
#include "scheduling/AutoDJ.h"
#include "ui/screens/studio/FXSlider.h"
#include "ui/screens/studio/LoadToCartMenu.h"
#include "ui/screens/studio/MonitorButton.h"
#include "ui/screens/studio/StudioLabels.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackButtonStyle.h"
#include "ui/toolkit/RackBadge.h"
#include "ui/toolkit/RackFonts.h"
#include "ui/toolkit/RackTheme.h"
#include "ui/toolkit/VUMeter.h"
#include "voice/InputMeter.h"
#include "voice/MicRecorder.h"
#include "voice/TakeFinisher.h"
#include "voice/VoiceMonitor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quorvane {

namespace {

const QString kCategory = QStringLiteral("Voice Tracks");

} // namespace

// Whole seconds decide: 2.4 gives a duck of 2 s, 0.5 rounds up to 1 s, and 0.4 rounds to 0 and
// becomes a cut.
Transition VoiceTrackPanel::transition(float overlap)
{
    const double seconds = std::round(double(overlap));
    return seconds > 0 ? Transition::duck(seconds, false) : Transition::cut();
}

// The naming handed to TakePanel calls a nameless take on a pad "Voice " plus the short time, and
// leaves the monitor running when the panel is hidden.
VoiceTrackPanel::VoiceTrackPanel(const StationStores& stores, QWidget* parent)
    : TakePanel(stores, {QStringLiteral("Voice "), false, false}, parent)
{
    const SkinPalette& skin = Rack::current();
    QVBoxLayout* rows = buildColumn(QStringLiteral("Voice Track"), skin.violet);

    auto* placeRow = new QWidget;
    auto* place = StudioLabels::row(placeRow, 8);
    place->addWidget(
        StudioLabels::text(QStringLiteral("Place"), RackFonts::system(12, QFont::Normal), skin.textPrimary));
    m_place = new QComboBox;
    m_place->setObjectName(QStringLiteral("placeChoice"));
    RackTheme::rackTinted(m_place, skin.violet);
    // The list index is the place itself: 0 is right after the song on air, n is after the nth
    // queued song. An emptied list reports -1, which is no place.
    connect(m_place, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0)
            setPosition(i);
    });
    place->addWidget(m_place, 1);
    rows->addWidget(placeRow);

    auto* routeRow = new QWidget;
    auto* route = StudioLabels::row(routeRow, 6);
    const QFont callout = RackFonts::system(12, QFont::Normal);
    m_before = StudioLabels::text(QString(), callout, skin.textDim);
    m_before->setObjectName(QStringLiteral("beforeLabel"));
    m_after = StudioLabels::text(QString(), callout, skin.textDim);
    m_after->setObjectName(QStringLiteral("afterLabel"));
    route->addWidget(m_before);
    route->addWidget(StudioLabels::text(QStringLiteral("\u2192"), callout, skin.textDim));
    route->addWidget(new RackBadge(QStringLiteral("VOICE"), skin.violet));
    route->addWidget(StudioLabels::text(QStringLiteral("\u2192"), callout, skin.textDim));
    route->addWidget(m_after);
    route->addStretch(1);
    rows->addWidget(routeRow);

    auto* meterRow = new QWidget;
    auto* meter = StudioLabels::row(meterRow, 8);
    m_meter = new VUMeter(24);
    m_meter->setFixedHeight(10);
    m_meter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    meter->addWidget(m_meter, 1);
    m_elapsed = StudioLabels::text(QString(), RackFonts::label(11, QFont::Bold), skin.textPrimary);
    meter->addWidget(m_elapsed);
    rows->addWidget(meterRow);

    auto* recordRow = new QWidget;
    auto* record = StudioLabels::row(recordRow, 10);
    m_record = StudioLabels::key(QString(), skin.red, true);
    m_record->setObjectName(QStringLiteral("recordButton"));
    m_record->setMinimumWidth(190);
    connect(m_record, &QPushButton::clicked, this, [this] {
        m_actions.record(m_preview, QStringLiteral("Mic taken off air to record a voice track."));
    });
    record->addWidget(m_record);
    m_monitor = new MonitorButton(stores.voiceMonitor);
    record->addWidget(m_monitor);
    record->addStretch(1);
    rows->addWidget(recordRow);

    // Both parts must be built and sit in the column before refresh() runs below: it uses their
    // widgets, and Qt would open a widget without a parent as a window of its own on
    // setVisible(true).
    rows->addWidget(buildTakeSection());
    rows->addWidget(buildStatusLine());
    rows->addStretch(1);

    connect(&stores.dj, &AutoDJ::queueChanged, this, &VoiceTrackPanel::queueChanged);
    connect(&stores.engine, &PlayoutEngine::nowPlayingChanged, this, &VoiceTrackPanel::refreshRoute);
    connect(&stores.recorder, &MicRecorder::changed, this, &VoiceTrackPanel::refresh);
    connect(&stores.takeFinisher, &TakeFinisher::changed, this, &VoiceTrackPanel::refresh);
    connect(&stores.inputMeter, &InputMeter::changed, this,
            [this] { m_meter->setLevel(m_stores.inputMeter.level()); });
    refreshPlaces();
    refresh();
}

VoiceTrackPanel::~VoiceTrackPanel()
{
    leave();
}

QWidget* VoiceTrackPanel::buildTakeSection()
{
    const SkinPalette& skin = Rack::current();
    m_take = new QWidget;
    auto* column = new QVBoxLayout(m_take);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(StudioLabels::hairline());

    auto* takeRow = new QWidget;
    buildTakeRow(takeRow);
    column->addWidget(takeRow);

    column->addWidget(buildFXSwitch(QStringLiteral("Apply voice FX (noise removal, EQ, compression)")));

    // The slider reads and writes m_overlap through the two lambdas, in seconds from 0 to 10;
    // insert() turns the value into a transition.
    m_talkOver = new FXSlider(
        QStringLiteral("TALK OVER"), [this] { return m_overlap; }, [this](float v) { m_overlap = v; },
        {0, 10}, QStringLiteral("s"), 0, false);
    m_talkOver->setToolTip(
        QStringLiteral("Seconds the voice starts over the end of the previous song (it ducks "
                       "underneath). 0 = clean cut."));
    column->addWidget(m_talkOver);

    m_insert = StudioLabels::key(QString(), skin.violet, true);
    m_insert->setObjectName(QStringLiteral("insertButton"));
    RackButtonStyle::setLabel(m_insert, RackGlyph::Kind::documentPlus, QStringLiteral("Insert into Queue"));
    connect(m_insert, &QPushButton::clicked, this, &VoiceTrackPanel::insert);
    column->addWidget(buildFileRow(m_insert));
    return m_take;
}

void VoiceTrackPanel::setPosition(int position)
{
    // A negative place becomes 0. There is no upper limit here: a place past the list leaves the
    // list's choice alone, and insert() limits it to the queue's end.
    m_position = std::max(0, position);
    if (m_place->currentIndex() != m_position && m_position < m_place->count()) {
        // Without the blocker the new index would come back here through currentIndexChanged.
        const QSignalBlocker block(m_place);
        m_place->setCurrentIndex(m_position);
    }
    refreshRoute();
}

QString VoiceTrackPanel::beforeText() const
{
    const auto& queue = m_stores.dj.queue();
    // With A, B and C queued, place 2 lies between B and C: queue[1] is before the voice and
    // queue[2] after it. Place 0 has no queued song ahead, so the song on air stands there; place
    // 4 would be beyond the end and gives a dash.
    if (m_position == 0) {
        const auto& onAir = m_stores.engine.nowPlaying();
        return onAir ? onAir->title : QStringLiteral("(nothing on air)");
    }
    return size_t(m_position) <= queue.size() ? queue[size_t(m_position - 1)].track.title
                                              : QStringLiteral("\u2014");
}

QString VoiceTrackPanel::afterText() const
{
    const auto& queue = m_stores.dj.queue();
    return size_t(m_position) < queue.size() ? queue[size_t(m_position)].track.title
                                             : QStringLiteral("(end of queue)");
}

// The place is a number and not tied to a song: at place 2 the voice follows the second queued
// song, whichever that is after the change.
void VoiceTrackPanel::queueChanged()
{
    // A shorter queue never leaves the place beyond its end.
    const int size = int(m_stores.dj.queue().size());
    if (size < m_position)
        m_position = size;
    refreshPlaces();
}

void VoiceTrackPanel::refreshPlaces()
{
    const auto& queue = m_stores.dj.queue();
    // Refilling moves the current index, to -1 on clear() and then to 0 with the first item.
    // Unblocked, that 0 would reach setPosition() and overwrite the chosen place.
    const QSignalBlocker block(m_place);
    m_place->clear();
    m_place->addItem(QStringLiteral("Right after the song on air"));
    const size_t shown = std::min(queue.size(), size_t(kPlaces));
    // The number goes in before the title is appended, so a "%1" within a title stays as it is.
    for (size_t i = 0; i < shown; ++i)
        m_place->addItem(QStringLiteral("After %1. ").arg(i + 1) + queue[i].track.title);
    // The list stops after kPlaces songs; a place further on shows the last entry while m_position
    // keeps its value.
    m_place->setCurrentIndex(std::min(m_position, m_place->count() - 1));
    refreshRoute();
}

// Also runs when the song on air changes, since at place 0 that title stands before the voice.
void VoiceTrackPanel::refreshRoute()
{
    m_before->setText(beforeText());
    m_after->setText(afterText());
}

void VoiceTrackPanel::refresh()
{
    const SkinPalette& skin = Rack::current();
    const MicRecorder& recorder = m_stores.recorder;
    const bool recording = recorder.mode() == MicRecorder::Mode::recording;
    if (recording)
        RackButtonStyle::setLabel(m_record, RackGlyph::Kind::stop, QStringLiteral("Stop"));
    else
        RackButtonStyle::setLabel(m_record, RackGlyph::Kind::record, QStringLiteral("Record Voice Track"));
    // Fractions are dropped and minutes are not split into hours: 125.9 s reads 02:05 and 3665 s
    // reads 61:05.
    const int s = int(recorder.seconds());
    m_elapsed->setText(QString::asprintf("%02d:%02d", s / 60, s % 60));
    m_elapsed->setVisible(recorder.mode() != MicRecorder::Mode::idle);
    m_take->setVisible(recorder.finished().has_value());
    // Disabling the three keys that ask for a final file holds off a second request while one is
    // being made. Discard is not among them, as withFinalFile() drops the answer for a discarded
    // take.
    const bool processing = m_stores.takeFinisher.processing();
    previewButton()->setEnabled(!processing);
    m_insert->setEnabled(!processing);
    loadMenu()->setEnabled(!processing);
    const QString& message = m_stores.takeFinisher.message();
    statusLine()->setText(message.isEmpty() ? recorder.status() : message);
    StudioLabels::setInk(statusLine(), recording ? skin.red : skin.textDim);
}

void VoiceTrackPanel::insert()
{
    if (!m_stores.recorder.finished())
        return;
    m_preview.stop();
    // Place, name and entry are settled at the press; changes made on the panel while the file is
    // being processed do not reach them.
    const size_t index = std::min(size_t(m_position), m_stores.dj.queue().size());
    const QString title = TakeActions::resolvedName(nameField()->text(), QStringLiteral("Voice Track "),
                                                    toDateTime(now()), false);
    const Transition entry = transition(m_overlap);
    QPointer<VoiceTrackPanel> self(this);
    const StationStores stores = m_stores;
    m_actions.withFinalFile(
        fxSwitch()->isChecked(), std::nullopt, [stores, self, index, title, entry](const QString& file) {
            TakeActions::fileInLibrary(
                stores.library, file, title, kCategory, TrackType::voice,
                [stores, self, index, entry](const std::optional<Track>& track) {
                    if (!track) {
                        // Without finish() the recorder keeps the take, so it stays on the panel
                        // and can be inserted again.
                        stores.takeFinisher.setMessage(
                            QStringLiteral("Couldn't add the voice track to the library."));
                        return;
                    }
                    QueueItem item;
                    item.track = *track;
                    item.isAuto = false;
                    item.source = QStringLiteral("Voice Track");
                    item.transition = entry;
                    // The queue as it stands now; one that shrank meanwhile gets the voice track at
                    // its end.
                    std::vector<QueueItem> queue = stores.dj.queue();
                    // The voice goes in front of the song at `index`: with index 1, the queue A, B
                    // becomes A, voice, B.
                    queue.insert(queue.begin() + std::ptrdiff_t(std::min(index, queue.size())), item);
                    stores.dj.setQueue(std::move(queue));
                    stores.dj.retimeQueue();
                    if (self)
                        self->nameField()->clear();
                    TakeActions::finish(stores.takeFinisher, stores.recorder);
                });
        });
}

} // namespace quorvane
