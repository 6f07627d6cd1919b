#pragma once

#include <QColor>
#include <QProxyStyle>

class QAbstractButton;

namespace quorvane {

/// The rack look of a platform check box: a lamp in the accent, lit while the box is on,
/// and its label; a click anywhere on the row flips it.
class RackToggleStyle : public QProxyStyle {
    Q_OBJECT
public:
    RackToggleStyle(const QColor& accent, QObject* owner);

    static RackToggleStyle* apply(QAbstractButton* toggle, const QColor& accent);

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
    QRect subElementRect(SubElement element, const QStyleOption* option,
                         const QWidget* widget) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QColor m_accent;
    bool m_forwarding = false;
};

} // namespace quorvane
