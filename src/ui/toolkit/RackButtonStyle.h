#pragma once

#include <QColor>
#include <QProxyStyle>

class QAbstractButton;

namespace quorvane {

/// The rack look of a platform push button, which keeps its own behaviour: an ordinary key
/// is steel with text in the accent, a prominent key is the accent with dark text. Sizes
/// follow the rack scale of the button's environment.
class RackButtonStyle : public QProxyStyle {
    Q_OBJECT
public:
    RackButtonStyle(const QColor& accent, bool prominent, QObject* owner);

    /// Gives `button` this look (the style lives as long as the button).
    static RackButtonStyle* apply(QAbstractButton* button, const QColor& accent, bool prominent = false);

    /// The key's corner radius: the smaller of the skin's radius and 6 × the scale.
    static qreal cornerRadius(double scale);
    static QFont labelFont(double scale);

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;

private:
    QColor m_accent;
    bool m_prominent;
};

} // namespace quorvane
