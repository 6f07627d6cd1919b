#pragma once

#include <QAbstractButton>
#include <QColor>

#include <optional>

namespace quorvane {

/// The small lit key of the mixer panels: dark steel when off, its colour with a glow when
/// on. It shows the state its owner gives it and reports presses by clicked(); the owner
/// decides the new state. Sizes follow the rack scale of its environment.
class DAWButton : public QAbstractButton {
    Q_OBJECT
public:
    DAWButton(const QString& title, bool on, const QColor& color, std::optional<qreal> width = std::nullopt,
              QWidget* parent = nullptr);

    bool isOn() const { return m_on; }
    void setOn(bool on);
    QColor color() const { return m_color; }
    /// The caption's font size in points at the current scale.
    qreal fontSize() const;
    /// The key's own size (the widget adds room for the glow).
    QSizeF keySize() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont captionFont() const;
    double scale() const;

    bool m_on;
    QColor m_color;
    std::optional<qreal> m_width;
};

} // namespace quorvane
