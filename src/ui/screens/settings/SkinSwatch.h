#pragma once

#include "ui/toolkit/SkinPalette.h"

#include <QWidget>

namespace quorvane {

/// A strip of six squares in a skin's colours (steel0, steel2, amber, cyan, green, red),
/// whichever skin is in force.
class SkinSwatch : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSquare = 14;

    explicit SkinSwatch(const SkinPalette& palette, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {6 * kSquare, kSquare}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SkinPalette m_palette;
};

} // namespace quorvane
