/*
 * Shows the trim controls of the recorder sheet and ties them to the shared CartRecorderState.
 * Input is written straight into the state, and the sliders also emit its changed(); refresh()
 * carries the state back into the widgets and has to be called by the owner, since nothing here
 * connects it. The sliders count whole milliseconds, the state seconds. The stop key acts on the
 * cue player directly, while Audition and Auto-trim are passed on through auditionAsked and
 * autoTrimAsked.
 */
#include "ui/screens/carts/CartTrimSection.h"

#include "carts/CuePlayer.h"
#include "ui/screens/studio/StudioLabels.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackButtonStyle.h"
#include "ui/toolkit/RackFonts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace quorvane {

namespace {

QString seconds(double value)
{
    return QString::asprintf("%.2f s", value);
}

} // namespace

CartTrimSection::CartTrimSection(CartRecorderState& state, CuePlayer& cuePlayer, QWidget* parent)
    : QWidget(parent), m_state(state), m_cuePlayer(cuePlayer)
{
    const SkinPalette& skin = Rack::current();
    setObjectName(QStringLiteral("trimSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(StudioLabels::hairline());
    m_header = StudioLabels::text(QString(), RackFonts::label(10, QFont::Black), skin.cyan);
    m_header->setObjectName(QStringLiteral("trimHeader"));
    column->addWidget(m_header);

    // `readout` is a reference to a member pointer that the lambda fills in, so m_startText and
    // m_endText can be used only after their call.
    const auto pointRow = [&](const QString& caption, QSlider* slider, QLabel*& readout) {
        auto* line = new QWidget;
        auto* items = StudioLabels::row(line, 8);
        auto* label = StudioLabels::text(caption, RackFonts::system(12, QFont::Normal), skin.textDim);
        label->setFixedWidth(40);
        label->setBuddy(slider);
        items->addWidget(label);
        items->addWidget(slider, 1);
        readout = StudioLabels::text(QString(), RackFonts::label(11, QFont::DemiBold), skin.textPrimary);
        readout->setFixedWidth(64);
        items->addWidget(readout);
        column->addWidget(line);
    };
    m_start = trimSlider(&CartRecorderState::trimStart, true);
    m_start->setObjectName(QStringLiteral("trimStart"));
    pointRow(QStringLiteral("Start"), m_start, m_startText);
    m_startText->setObjectName(QStringLiteral("trimStartReadout"));
    m_end = trimSlider(&CartRecorderState::trimEnd, false);
    m_end->setObjectName(QStringLiteral("trimEnd"));
    pointRow(QStringLiteral("End"), m_end, m_endText);

    // None of the keys is a default button, so Return in the name field presses nothing.
    auto* actions = new QWidget;
    auto* items = StudioLabels::row(actions, 8);
    m_audition = StudioLabels::key(QStringLiteral("Audition"), skin.green, false);
    m_audition->setAutoDefault(false);
    m_audition->setObjectName(QStringLiteral("audition"));
    RackButtonStyle::setLabel(m_audition, RackGlyph::Kind::headphones, m_audition->text());
    connect(m_audition, &QPushButton::clicked, this, &CartTrimSection::auditionAsked);
    QPushButton* stop = StudioLabels::key(QString(), skin.amber, false);
    stop->setAutoDefault(false);
    stop->setObjectName(QStringLiteral("stopAudition"));
    RackButtonStyle::setLabel(stop, RackGlyph::Kind::stop, QString());
    stop->setAccessibleName(QStringLiteral("Stop audition"));
    connect(stop, &QPushButton::clicked, this, [this] { m_cuePlayer.stop(); });
    m_autoTrim = StudioLabels::key(QStringLiteral("Auto-trim silence"), skin.cyan, false);
    m_autoTrim->setAutoDefault(false);
    m_autoTrim->setObjectName(QStringLiteral("autoTrim"));
    connect(m_autoTrim, &QPushButton::clicked, this, &CartTrimSection::autoTrimAsked);
    m_name = new QLineEdit;
    m_name->setObjectName(QStringLiteral("padName"));
    m_name->setPlaceholderText(QStringLiteral("Pad name"));
    // Typing stores the name without emitting changed(), unlike the sliders.
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString& text) { m_state.name = text; });
    items->addWidget(m_audition);
    items->addWidget(stop);
    items->addWidget(m_autoTrim);
    items->addWidget(m_name, 1);
    column->addWidget(actions);

    m_cueStatus = StudioLabels::text(QString(), RackFonts::label(10, QFont::DemiBold), skin.green);
    m_cueStatus->setObjectName(QStringLiteral("cueStatus"));
    // A refusal names each output passed over and why: it runs to several lines.
    m_cueStatus->setWordWrap(true);
    column->addWidget(m_cueStatus);
}

QSlider* CartTrimSection::trimSlider(double CartRecorderState::*field, bool start)
{
    auto* slider = new QSlider(Qt::Horizontal);
    // Covers dragging, keys and the wheel alike: slider value 3250 is stored as 3.25 s through the
    // member that `field` points to.
    connect(slider, &QSlider::valueChanged, this, [this, field](int ms) {
        m_state.*field = ms / 1000.0;
        Q_EMIT m_state.changed();
    });
    // The points are kept apart at each press and each release, not during the drag.
    const auto clamp = [this, start] {
        CartRecorderState& s = m_state;
        // Only this slider's own point gives way, and the other stays put. With End at 2.0, a
        // Start dragged to 3.0 comes back to 1.9 on release.
        if (start)
            s.trimStart = CartRecorderState::clampedStart(s.trimStart, s.trimEnd);
        else
            s.trimEnd = CartRecorderState::clampedEnd(s.trimStart, s.trimEnd, s.length);
        Q_EMIT s.changed();
    };
    connect(slider, &QSlider::sliderPressed, this, clamp);
    connect(slider, &QSlider::sliderReleased, this, clamp);
    return slider;
}

bool CartTrimSection::refresh()
{
    const CartRecorderState& s = m_state;
    setVisible(bool(s.processed));
    m_header->setText(CartRecorderState::trimHeader(s.trimStart, s.trimEnd, s.length));
    // Rounded, not cut, because 1.005 * 1000 comes out just under 1005 in floating point. A length
    // of 0 still gives a range of 0 to 100 ms.
    const int top = int(std::lround(CartRecorderState::sliderRange(s.length) * 1000));
    for (auto [slider, value] : {std::pair{m_start, s.trimStart}, std::pair{m_end, s.trimEnd}}) {
        // setRange() and setValue() can both emit valueChanged, which would write the rounded time
        // over the exact one and emit changed() in the middle of a refresh. The range goes first,
        // since a slider limits its value to the range it has.
        const QSignalBlocker quiet(slider);
        slider->setRange(0, top);
        // A handle being held is left where the pointer has it. QSlider clears the down state
        // before it emits sliderReleased, so the clamped point can be shown as soon as the handle
        // is let go.
        if (!slider->isSliderDown())
            slider->setValue(int(std::lround(value * 1000)));
    }
    m_startText->setText(seconds(s.trimStart));
    m_endText->setText(seconds(s.trimEnd));
    // setText() moves the cursor to the end, so it is skipped while the field already holds the
    // name, as it does during typing.
    if (m_name->text() != s.name)
        m_name->setText(s.name);
    // `working` is a count, so the two keys come back only when the last job has ended.
    m_audition->setEnabled(!s.working);
    m_autoTrim->setEnabled(!s.working);

    const QString& cue = m_cuePlayer.status();
    m_cueStatus->setVisible(!cue.isEmpty());
    // This is the result of refresh(): true when the status text changed in this call, including a
    // change to empty. A change of colour alone does not count.
    const bool newText = m_cueStatus->text() != cue;
    if (newText)
        m_cueStatus->setText(cue);
    // Green says it plays privately; anything else it says is why nothing plays.
    QPalette cueColours = m_cueStatus->palette();
    cueColours.setColor(QPalette::WindowText,
                        m_cuePlayer.playingPath() ? Rack::current().green : Rack::current().amber);
    m_cueStatus->setPalette(cueColours);
    return newText;
}

} // namespace quorvane
