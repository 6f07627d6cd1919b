#include "ui/screens/studio/StudioScreen.h"

#include "ui/screens/studio/FXPanel.h"
#include "ui/screens/studio/RecorderPanel.h"
#include "ui/screens/studio/VoiceTrackPanel.h"
#include "ui/toolkit/FileDialogPickers.h"
#include "ui/toolkit/RackEnvironment.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>

#include <cmath>

namespace quorvane {

StudioScreen::StudioScreen(const StationStores& stores, QWidget* parent, Pickers* pickers) : QWidget(parent)
{
    // The scale is set before the panels are built, so every control sizes itself with it.
    RackEnvironment::setScale(this, kRackScale);
    if (!pickers) {
        m_ownPickers = std::make_unique<FileDialogPickers>(this);
        pickers = m_ownPickers.get();
    }
    m_recorder = new RecorderPanel(stores, *pickers, this);
    m_recorder->setObjectName(QStringLiteral("recorder"));
    m_voiceTrack = new VoiceTrackPanel(stores, this);
    m_voiceTrack->setObjectName(QStringLiteral("voiceTrack"));
    m_effects = new FXPanel(stores.voiceFX, this);
    m_effects->setObjectName(QStringLiteral("effects"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // A push key keeps the size it measured first, and some measured themselves while their
    // row was still being put together, outside this screen's scale: they measure again.
    for (QAbstractButton* key : findChildren<QAbstractButton*>()) {
        QEvent changed(QEvent::StyleChange);
        QCoreApplication::sendEvent(key, &changed);
        key->updateGeometry();
    }
}

StudioScreen::~StudioScreen() = default;

void StudioScreen::resizeEvent(QResizeEvent*)
{
    const int top = int(std::lround(height() * 0.4));
    const int left = width() / 2;
    m_recorder->setGeometry(0, 0, left, top);
    m_voiceTrack->setGeometry(left, 0, width() - left, top);
    m_effects->setGeometry(0, top, width(), height() - top);
}

} // namespace quorvane
