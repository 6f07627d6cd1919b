#pragma once

#include "ui/screens/StationStores.h"
#include "ui/toolkit/FileDialogPickers.h"

#include <QRectF>
#include <QWidget>

namespace quorvane {

/// The ON AIR tab, where the operator works during a show: the play queue, the live
/// microphone panel and the cart wall across the top half, the library browser and the
/// station mixer across the bottom. It keeps nothing and paints nothing; it builds the five
/// panels from the stores and gives each its frame whenever its size changes.
class OnAirView : public QWidget {
    Q_OBJECT
public:
    struct Frames {
        QRectF queue;
        QRectF liveMixer;
        QRectF cartWall;
        QRectF libraryBrowser;
        QRectF stationMixer;
    };

    explicit OnAirView(const StationStores& stores, QWidget* parent = nullptr);

    /// The panels' frames in a space of `size` points: the microphone panel takes 24 % of
    /// the width, kept between 270 and 380; the queue and the cart wall share the rest.
    static Frames frames(QSizeF size);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    /// The cart pads' file chooser, modal over this screen.
    FileDialogPickers m_pickers;
    QWidget* m_queue = nullptr;
    QWidget* m_liveMixer = nullptr;
    QWidget* m_cartWall = nullptr;
    QWidget* m_libraryBrowser = nullptr;
    QWidget* m_stationMixer = nullptr;
};

} // namespace quorvane
