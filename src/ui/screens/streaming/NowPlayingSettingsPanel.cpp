/*
 * Shows one switch that decides whether carts count as now playing, next to a text that explains
 * it. The setting lives in NowPlayingCenter and no copy is kept here: a click asks the center for
 * the opposite value, and the center's includeCartsChanged signal leads to refresh, which redraws
 * the button. A change made elsewhere reaches the button by the same signal.
 */
#include "ui/screens/streaming/NowPlayingSettingsPanel.h"

#include "playout/NowPlayingCenter.h"
#include "ui/screens/streaming/FormRows.h"
#include "ui/toolkit/DAWButton.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackFonts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace quorvane {

NowPlayingSettingsPanel::NowPlayingSettingsPanel(NowPlayingCenter& center, QWidget* parent)
    : RackPanel("Now Playing", Rack::current().cyan, true, 10, parent), m_center(center),
      m_button(new DAWButton("CARTS ON", true, Rack::current().cyan, 92))
{
    setObjectName("nowPlayingSettings");
    const SkinPalette& skin = Rack::current();
    auto* body = new QWidget;
    m_button->setParent(body);
    auto* title = new QLabel("Show carts in Now Playing", body);
    title->setFont(RackFonts::system(13, QFont::DemiBold));
    formrows::setTextColor(title, skin.textPrimary);
    auto* text = new QVBoxLayout;
    text->setSpacing(3);
    text->addWidget(title);
    QLabel* explanation =
        formrows::caption("When on, firing a cart shows its pad name (or the file name if the pad has no "
                          "name) as Now Playing, and "
                          "sends it to the stream metadata, nowplaying.txt/json and the now-playing page. "
                          "When the cart ends, the "
                          "song on the deck comes back. When off, carts play without changing Now Playing.",
                          skin.textDim, body);
    // The panel's layout does not ask a wrapping label for its height at the given width:
    // reserve what the narrowest column needs.
    explanation->setMinimumHeight(explanation->heightForWidth(230));
    text->addWidget(explanation);
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    row->addWidget(m_button, 0, Qt::AlignVCenter);
    row->addLayout(text, 1);
    setContent(body);

    // The handler leaves the button's face alone and waits for the signal below. With carts on, a
    // click passes false to the center, and refresh then shows CARTS OFF.
    connect(m_button, &DAWButton::clicked, this,
            [this] { m_center.setIncludeCarts(!m_center.includeCarts()); });
    connect(&m_center, &NowPlayingCenter::includeCartsChanged, this, &NowPlayingSettingsPanel::refresh);
    // The button is built lit and reads CARTS ON whatever the setting is, so the center's value
    // has to be read once before any signal arrives.
    refresh();
    // Named so that tests can find it.
    m_button->setObjectName(QStringLiteral("cartsButton"));
}

void NowPlayingSettingsPanel::refresh()
{
    const bool on = m_center.includeCarts();
    m_button->setOn(on);
    m_button->setText(on ? "CARTS ON" : "CARTS OFF");
}

} // namespace quorvane
