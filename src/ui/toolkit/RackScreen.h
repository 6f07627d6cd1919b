#pragma once

#include <QColor>
#include <QWidget>

namespace quorvane {

/// An inset display: a dark well with a black rim and a faint rim in its accent, holding its
/// content 10 points in from every side.
class RackScreen : public QWidget {
    Q_OBJECT
public:
    explicit RackScreen(const QColor& accent, QWidget* parent = nullptr);

    /// Puts the content in the well (the screen takes ownership).
    void setContent(QWidget* content);
    /// The rim's colour follows what the screen shows (a deck on air, off air).
    void setAccent(const QColor& accent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_accent;
};

} // namespace quorvane
