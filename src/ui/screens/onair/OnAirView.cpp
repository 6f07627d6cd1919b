/*
 * Builds five child panels from the shared stores and places them by hand, without a layout. Each
 * resize runs the pure function frames() and applies its rectangles, so the geometry can be
 * computed without a widget. Requests from the cart wall come back as signals carrying a pad's
 * slot, and each one presents a sheet built for that slot.
 */
#include "ui/screens/onair/OnAirView.h"

#include "ui/screens/carts/CartOptionsSheet.h"
#include "ui/screens/carts/CartRecorderSheet.h"
#include "ui/screens/carts/CartTimersSheet.h"
#include "ui/screens/onair/CartWallView.h"
#include "ui/screens/onair/LibraryBrowserView.h"
#include "ui/screens/onair/QueueView.h"
#include "ui/toolkit/LiveMixerPanel.h"
#include "ui/toolkit/PaneGeometry.h"
#include "ui/toolkit/StationMixerView.h"

#include <algorithm>
#include <functional>
#include <optional>

namespace quorvane {

OnAirView::OnAirView(const StationStores& stores, QWidget* parent) : QWidget(parent), m_pickers(this)
{
    setObjectName(QStringLiteral("OnAirView"));
    m_queue = new QueueView(stores.dj, this);
    m_liveMixer = new LiveMixerPanel(stores.liveMic, stores.mixer, stores.headphones, this);
    // The local pointer keeps the concrete type, which the signal connections below need; the
    // member is a plain QWidget, enough for setting geometry.
    auto* wall = new CartWallView(stores.carts, stores.cartLoader, stores.nowPlaying, stores.cartTimers,
                                  stores.cuePlayer, m_pickers, this);
    m_cartWall = wall;
    m_cartWall->setObjectName(QStringLiteral("cartWall"));
    m_libraryBrowser = new LibraryBrowserView(stores.library, stores.dj, this);
    m_stationMixer = new StationMixerView(stores.mixer, stores.liveMic, this);
    // The pads' sheets close only through their own actions.
    connect(wall, &CartWallView::recorderRequested, this, [this, stores](int slot) {
        // The handler holds its own copy of `stores`, because the constructor's reference may be
        // gone when the signal arrives. The builder captures by reference, so it is valid only
        // while this handler runs.
        RackSheet::present([&](std::function<void()> close) {
            return new CartRecorderSheet(stores, m_pickers, slot, std::move(close), this);
        });
    });
    connect(wall, &CartWallView::optionsRequested, this, [this, stores](int slot) {
        RackSheet::present([&](std::function<void()> close) {
            return new CartOptionsSheet(stores.carts, slot, std::move(close), this);
        });
    });
    // The TIMERS key asks for every pad's timers (-1), a pad's menu for that pad's.
    connect(wall, &CartWallView::timersRequested, this, [this, stores](int slot) {
        const std::optional<int> focus = slot >= 0 ? std::optional<int>(slot) : std::nullopt;
        RackSheet::present([&](std::function<void()> close) {
            return new CartTimersSheet(stores, focus, std::move(close), this);
        });
    });
}

OnAirView::Frames OnAirView::frames(QSizeF size)
{
    const qreal w = size.width();
    const qreal h = size.height();
    const qreal top = 0.5 * h;
    const qreal bottom = h - top;
    // A width of 1000 gives 240, raised to 270, with 365 for each side; 1400 gives 336 and 532;
    // 2000 gives 480, cut to 380, and 810. Below 270 the sides would come out negative.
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
    // The frames can have fractional edges, while widgets take whole-number geometry, so each one
    // passes through snappedFrame.
    m_queue->setGeometry(snappedFrame(f.queue));
    m_liveMixer->setGeometry(snappedFrame(f.liveMixer));
    m_cartWall->setGeometry(snappedFrame(f.cartWall));
    m_libraryBrowser->setGeometry(snappedFrame(f.libraryBrowser));
    m_stationMixer->setGeometry(snappedFrame(f.stationMixer));
}

} // namespace quorvane
