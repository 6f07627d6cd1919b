#pragma once

#include "ui/toolkit/StationSkin.h"

#include <QAbstractButton>

namespace quorvane {

/// One skin's row: a flat key that paints its mark, name, swatch and description.
class SkinRow : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kHeight = 30;

    SkinRow(StationSkin skin, QWidget* parent = nullptr);

    StationSkin skin() const { return m_skin; }
    bool inForce() const { return m_inForce; }
    void setInForce(bool on);
    QSize sizeHint() const override;
    /// Narrower than the hint: the description is cut to the room there is.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StationSkin m_skin;
    bool m_inForce = false;
};

} // namespace quorvane
