#pragma once

#include <QAbstractButton>
#include <QColor>

namespace quorvane {

/// The tag of one binding slot on the mapping sheet: the binding's label in the slot's
/// colour, the prompt in dim text while nothing is bound, or "PRESS…" on the slot's colour
/// while the slot waits for its key or MIDI message. It shows what its owner sets and
/// reports taps by clicked().
class MappingTag : public QAbstractButton {
    Q_OBJECT
public:
    MappingTag(const QString& prompt, const QColor& color, QWidget* parent = nullptr);

    /// The binding's label, or empty while nothing is bound.
    void setBinding(const QString& label);
    void setLearning(bool learning);

    bool isBound() const { return !m_binding.isEmpty(); }
    bool isLearning() const { return m_learning; }
    /// What the tag reads: "PRESS…", the binding's label or the prompt.
    QString shownText() const;
    QColor color() const { return m_color; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_prompt;
    QColor m_color;
    QString m_binding;
    bool m_learning = false;
};

} // namespace quorvane
