#include "ui/screens/onair/OnAirView.h"

#include "ui/screens/carts/CartRecorderSheet.h"
#include "ui/screens/onair/CartWallView.h"
#include "ui/screens/onair/LibraryBrowserView.h"
#include "ui/screens/onair/QueueView.h"
#include "ui/screens/shell/PaneGeometry.h"
#include "ui/toolkit/LiveMixerPanel.h"
#include "ui/toolkit/StationMixerView.h"

#include <QPointer>

#include <algorithm>
#include <memory>

namespace quorvane {

OnAirView::OnAirView(const StationStores& stores, QWidget* parent) : QWidget(parent), m_pickers(this)
{
    setObjectName(QStringLiteral("OnAirView"));
    m_queue = new QueueView(stores.dj, this);
    m_liveMixer = new LiveMixerPanel(stores.liveMic, stores.engine, stores.headphones, this);
    auto* wall = new CartWallView(stores.carts, stores.nowPlaying, stores.cartTimers, stores.cuePlayer, m_pickers,
                                  this);
    m_cartWall = wall;
    m_libraryBrowser = new LibraryBrowserView(stores.library, stores.dj, this);
    m_stationMixer = new StationMixerView(stores.engine, stores.liveMic, this);
    // A pad's "Record Voice onto This Pad…": the sheet closes only through its own action.
    connect(wall, &CartWallView::recorderRequested, this, [this, stores](int slot) {
        auto sheet = std::make_shared<QPointer<CartRecorderSheet>>();
        *sheet = new CartRecorderSheet(
            stores, m_pickers, slot,
            [sheet] {
                if (*sheet)
                    (*sheet)->deleteLater();
            },
            this);
        (*sheet)->open();
    });
}

OnAirView::Frames OnAirView::frames(QSizeF size)
{
    const qreal w = size.width();
    const qreal h = size.height();
    const qreal top = 0.5 * h;
    const qreal bottom = h - top;
    const qreal mic = std::min(std::max(0.24 * w, 270.0), 380.0);
    const qreal side = (w - mic) * 0.5;
    Frames f;
    f.queue = QRectF(0, 0, side, top);
    f.liveMixer = QRectF(side, 0, mic, top);
    f.cartWall = QRectF(side + mic, 0, side, top);
    f.libraryBrowser = QRectF(0, top, w * 0.5, bottom);
    f.stationMixer = QRectF(w * 0.5, top, w * 0.5, bottom);
    return f;
}

void OnAirView::resizeEvent(QResizeEvent*)
{
    const Frames f = frames(size());
    m_queue->setGeometry(snappedFrame(f.queue));
    m_liveMixer->setGeometry(snappedFrame(f.liveMixer));
    m_cartWall->setGeometry(snappedFrame(f.cartWall));
    m_libraryBrowser->setGeometry(snappedFrame(f.libraryBrowser));
    m_stationMixer->setGeometry(snappedFrame(f.stationMixer));
}

} // namespace quorvane
