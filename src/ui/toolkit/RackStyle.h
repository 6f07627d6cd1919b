#pragma once

#include <QProxyStyle>

namespace quorvane {

/// The program's style: Fusion underneath (it honours palettes and style sheets the same on
/// every desktop), with the rack's slim scroll bars, flat frames and no focus rectangles
/// drawn over painted rack views. Its pickers and steppers take the mouse wheel only while
/// they have focus (`FocusedWheel`).
class RackStyle : public QProxyStyle {
    Q_OBJECT
public:
    RackStyle();
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    void polish(QWidget* widget) override;
    void unpolish(QWidget* widget) override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
};

} // namespace quorvane
