#pragma once

#include "ui/toolkit/RackGlyph.h"

#include <QColor>
#include <QProxyStyle>

class QAbstractButton;

namespace quorvane {

class StateEase;

/// The rack look of a platform push button, which keeps its own behaviour: an ordinary key
/// is steel with text in the accent, a prominent key is the accent with dark text. Sizes
/// follow the rack scale of the button's environment. A press shrinks and darkens the key
/// with a short ease-out, and the release eases it back.
class RackButtonStyle : public QProxyStyle {
    Q_OBJECT
public:
    RackButtonStyle(const QColor& accent, bool prominent, QObject* owner);

    /// Gives `button` this look (the style lives as long as the button); again on the same
    /// button, changes its accent and prominence.
    static RackButtonStyle* apply(QAbstractButton* button, const QColor& accent, bool prominent = false);

    /// Leads the label with a glyph drawn in the label's own ink, so it follows the key's
    /// accent, prominence and skin; `none` takes it away. A key given the look again keeps it.
    void setGlyph(RackGlyph::Kind glyph);
    RackGlyph::Kind glyph() const { return m_glyph; }
    /// Labels a key already given this look: its glyph and its text (which is also its
    /// accessible name), as a key whose label follows a state sets them together.
    static void setLabel(QAbstractButton* button, RackGlyph::Kind glyph, const QString& text);

    /// How long a press or a release takes to show.
    static constexpr int kPressMs = 80;
    /// How far the button given this look is pressed in (0 up … 1 down), as last painted.
    const StateEase* press() const { return m_press; }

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
    RackGlyph::Kind m_glyph = RackGlyph::Kind::none;
    /// The button's press, for the button `apply` gave this look alone.
    StateEase* m_press = nullptr;
    QWidget* m_button = nullptr;
};

} // namespace quorvane
