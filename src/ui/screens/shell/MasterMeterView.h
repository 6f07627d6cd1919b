#pragma once

#include <QWidget>

#include <optional>

namespace quorvane {

class MasterMeterState;

/// The station output meter of the transport: left and right bars from -60 to +6 dB with
/// the 0 dB point marked and a peak-hold marker each, a scale under them, and beside them
/// the highest peak of each side since the last reset. A click on either readout resets
/// both; nothing else is written.
class MasterMeterView : public QWidget {
    Q_OBJECT
public:
    explicit MasterMeterView(MasterMeterState& meter, QWidget* parent = nullptr);

    /// Where `dB` lies along the scale, 0 (-60) to 1 (+6).
    static qreal scalePosition(qreal dB);
    /// The lit length of a bar `width` long at level `dB`.
    static qreal litWidth(qreal width, qreal dB);
    /// The hold marker's left edge, or none while the held level is -60 or below.
    static std::optional<qreal> holdMarkerX(qreal width, qreal holdDB);
    /// A readout's text: "−inf" at -89 and below, else a signed level with one decimal.
    static QString readoutText(float maxDB);

    /// The bar and readout rectangles of side 0 (left) or 1 (right).
    QRectF barRect(int side) const;
    QRectF readoutRect(int side) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void follow();

    MasterMeterState& m_meter;
    int m_pressed = -1;
};

} // namespace quorvane
