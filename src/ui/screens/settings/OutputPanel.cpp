/*
 * Lets the operator pick the station's output device and says in words what the current output
 * means for hearing the station and for the MONITOR switch. A pick goes through choose() to the
 * output choice, while the engine is only read. m_selected is the device the picker should show;
 * refresh(), choose() and the engine's outputDeviceChanged signal set it, and showSelection() puts
 * it on the picker. The list is filled when the panel is shown or Re-detect is pressed, not in the
 * constructor. The engine, the choice and the headphones are held by reference and must outlive
 * the panel.
 */
#include "ui/screens/settings/OutputPanel.h"

#include "playout/PlayoutEngine.h"
#include "ui/screens/settings/SettingsText.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackButtonStyle.h"
#include "ui/toolkit/RackFonts.h"
#include "voice/HeadphoneOut.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace quorvane {

OutputPanel::OutputPanel(const PlayoutEngine& engine, OutputChoice& choice, HeadphoneOut& headphones,
                         QWidget* parent)
    : RackPanel(QStringLiteral("Station Output"), Rack::current().cyan, true, 10, parent), m_engine(engine),
      m_choice(choice), m_headphones(headphones)
{
    setObjectName(QStringLiteral("outputPanel"));
    const SkinPalette& skin = Rack::current();
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("Audio out"), content);
    setTextColor(label, skin.textPrimary);
    m_picker = new QComboBox(content);
    m_picker->setObjectName(QStringLiteral("outputPicker"));
    label->setBuddy(m_picker);
    m_picker->setMaximumWidth(260);
    m_picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* redetect = new QPushButton(QStringLiteral("Re-detect"), content);
    redetect->setObjectName(QStringLiteral("redetect"));
    redetect->setToolTip(QStringLiteral("Look for output devices again — use this after plugging one in."));
    RackButtonStyle::apply(redetect, skin.cyan, false)->setGlyph(RackGlyph::Kind::refresh);
    row->addWidget(label);
    row->addWidget(m_picker);
    row->addWidget(redetect);
    row->addStretch(1);
    column->addLayout(row);

    m_silentLine = new QLabel(content);
    m_silentLine->setObjectName(QStringLiteral("silentLine"));
    m_silentLine->setWordWrap(true);
    m_silentLine->setFont(RackFonts::label(10, QFont::Bold));
    setTextColor(m_silentLine, skin.red);
    column->addWidget(m_silentLine);

    m_monitorLine = new QLabel(content);
    m_monitorLine->setObjectName(QStringLiteral("monitorLine"));
    m_monitorLine->setWordWrap(true);
    m_monitorLine->setFont(RackFonts::label(9, QFont::DemiBold));
    setTextColor(m_monitorLine, skin.green);
    column->addWidget(m_monitorLine);
    column->addWidget(settingsCaption(
        QStringLiteral(
            "Your station output. Tip: a combined output of a virtual (null) sink and your headphones lets "
            "MONITOR keep your voice out of your ears but on the stream. It's remembered between launches. "
            "Changing it briefly restarts audio and resumes the current track from where it was."),
        content));
    column->addWidget(settingsDivider(content));
    column->addWidget(settingsCaption(
        QStringLiteral(
            "To add a liner or station ID, right-click a cart pad and choose Record Voice onto This Pad… — "
            "or import it into the Library like any other track."),
        content, 0.8));
    column->addStretch(1);
    setContent(content);

    connect(redetect, &QPushButton::clicked, this, &OutputPanel::refresh);
    // activated comes only from the operator's own pick, not from setCurrentIndex(), so the
    // panel's own updates don't end up in choose(). The item's data is the uid stored by
    // refresh(); an item without one is ignored.
    connect(m_picker, &QComboBox::activated, this, [this](int index) {
        const QString uid = m_picker->itemData(index).toString();
        if (!uid.isEmpty())
            choose(uid);
    });
    // The engine's own changes move the picker only.
    connect(&m_engine, &PlayoutEngine::outputDeviceChanged, this, [this] {
        m_selected = m_engine.outputDevice();
        showSelection();
    });
    connect(&m_headphones, &HeadphoneOut::changed, this, &OutputPanel::showMonitorLine);
    connect(&m_engine, &PlayoutEngine::outputNoteChanged, this, &OutputPanel::showSilentLine);
    showMonitorLine();
    showSilentLine();
}

// Devices may have come or gone while the panel was hidden, so the list is read again at each
// show.
void OutputPanel::showEvent(QShowEvent* event)
{
    RackPanel::showEvent(event);
    refresh();
}

// Rebuilds the list and then settles which device to show. It changes only the panel: nothing goes
// to the output choice, so opening the settings doesn't switch the output.
void OutputPanel::refresh()
{
    const std::vector<PlayoutEngine::OutputDeviceChoice> devices = m_engine.outputDevices();
    {
        // Filling the list is no choice of the operator's.
        const QSignalBlocker quiet(m_picker);
        m_picker->clear();
        for (const auto& d : devices)
            m_picker->addItem(d.name, d.uid);
    }
    // This must follow the filling, because the line's wording depends on whether the picker has
    // items.
    showSilentLine();
    // The engine's device comes first, then the default output, then the first in the list. With
    // neither of the first two named and A and B listed, A is shown; with no devices either,
    // m_selected stays empty.
    m_selected = m_engine.outputDevice();
    if (m_selected.isEmpty())
        m_selected = m_engine.defaultOutputDevice();
    if (m_selected.isEmpty() && !devices.empty())
        m_selected = devices.front().uid;
    showSelection();
}

// Takes the operator's pick. The same device picked again ends here; another one is noted and
// handed to the output choice.
void OutputPanel::choose(const QString& uid)
{
    if (!m_selected.isEmpty() && m_selected == uid)
        return; // the device in use: no restart of the audio
    // Noted before the call, so that if the engine reports a different device during it, that
    // report stands and isn't overwritten afterwards.
    m_selected = uid;
    m_choice.setOutputDevice(uid, true);
}

// findData() gives -1 for a device that isn't listed, and index -1 leaves the picker blank.
// m_selected keeps the uid, so a later refresh() or signal starts from the engine's state and not
// from the blank picker.
void OutputPanel::showSelection()
{
    const QSignalBlocker quiet(m_picker);
    // A selected device that is not listed shows no item.
    m_picker->setCurrentIndex(m_picker->findData(m_selected));
}

// The engine's note decides whether the line shows at all, and the picker's item count decides its
// wording. No note hides it; a note with an empty list gives the sound server text; a note with
// devices listed is shown itself, followed by the advice to pick one.
void OutputPanel::showSilentLine()
{
    const QString& note = m_engine.outputNote();
    // Its meters move as if on air, so the panel says it in words while it holds.
    if (note.isEmpty())
        m_silentLine->clear();
    else if (m_picker->count() == 0)
        m_silentLine->setText(QStringLiteral("No sound server is running, so the station plays nowhere: "
                                             "nothing of it is heard on this computer, though its meters "
                                             "move and its streams and recorders still get its sound. Start "
                                             "the sound server, then press Re-detect and pick the output."));
    else
        m_silentLine->setText(note +
                              QStringLiteral(" Nothing of the station is heard until it plays on an output: "
                                             "pick one above."));
    m_silentLine->setVisible(!note.isEmpty());
}

// Words the MONITOR switch's effect for the headphones' present mode. Only the split text uses the
// mode's name, as the place where the operator listens. There is no default branch, so a new kind
// needs its own case or the line would keep its former text.
void OutputPanel::showMonitorLine()
{
    const HeadphoneOut::Mode& mode = m_headphones.mode();
    switch (mode.kind) {
    case HeadphoneOut::Mode::direct:
        m_monitorLine->setText(
            QStringLiteral("MONITOR off takes your voice off this device; streams sent by the app keep it."));
        break;
    case HeadphoneOut::Mode::airOnly:
        m_monitorLine->setText(QStringLiteral(
            "Virtual output only: nothing plays on this computer, so your voice always stays on air."));
        break;
    case HeadphoneOut::Mode::split:
        m_monitorLine->setText(
            QStringLiteral("Combined output with a virtual sink: on air → the virtual sink (always "
                           "with your voice) · you hear → ") +
            mode.name + QStringLiteral(" (mic MONITOR switch works here)."));
        break;
    }
}

} // namespace quorvane
