#include "ui/screens/shell/TransportBar.h"

#include "playout/PlayoutEngine.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackEnvironment.h"
#include "ui/toolkit/RackFonts.h"

#include <QLabel>

namespace quorvane {

namespace {
constexpr int kStatusSideInset = 14;
constexpr int kStatusBottomInset = 3;
} // namespace

TransportBar::TransportBar(const StationStores& stores, QWidget* parent)
    : RackPanel(QStringLiteral("Master Transport"), Rack::current().amber, true, 10, parent), m_stores(stores)
{
    setObjectName(QStringLiteral("TransportBar"));
    // Across the whole window, at its content's height.
    RackEnvironment::setPanelWide(this, true);
    auto* content = new QWidget;
    content->setMinimumHeight(96);
    setContent(content);

    m_statusLine = new QLabel(this);
    m_statusLine->setObjectName(QStringLiteral("statusLine"));
    m_statusLine->setFont(RackFonts::label(9, QFont::Bold));
    PlayoutEngine& engine = m_stores.engine;
    connect(&engine, &PlayoutEngine::statusChanged, this, &TransportBar::showStatus);
    connect(&engine, &PlayoutEngine::deadAirChanged, this, &TransportBar::showStatus);
    showStatus();
}

void TransportBar::showStatus()
{
    const PlayoutEngine& engine = m_stores.engine;
    const SkinPalette& skin = Rack::current();
    const bool deadAir = engine.deadAir();
    m_statusLine->setText(deadAir ? QStringLiteral("DEAD AIR") : engine.status());
    QPalette colours = m_statusLine->palette();
    colours.setColor(QPalette::WindowText, deadAir ? skin.red : skin.textDim);
    m_statusLine->setPalette(colours);
    m_statusLine->setVisible(!m_statusLine->text().isEmpty());
    placeStatus();
}

void TransportBar::placeStatus()
{
    const int h = m_statusLine->sizeHint().height();
    m_statusLine->setGeometry(kStatusSideInset, height() - kStatusBottomInset - h, width() - 2 * kStatusSideInset, h);
    m_statusLine->raise();
}

void TransportBar::resizeEvent(QResizeEvent* event)
{
    RackPanel::resizeEvent(event);
    placeStatus();
}

} // namespace quorvane
