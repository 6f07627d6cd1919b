#pragma once

#include <QWidget>

#include <functional>

class QHBoxLayout;

namespace quorvane {

/// A row of faders whose size follows the room its panel is given. The panel lays faders,
/// groups of faders or strips that hold them into row() once, with a rule that turns the
/// room into a fader width and height (its caps and floors), and hands fit() each new room:
/// every fader in the row takes the new size in place and the row lays itself out again.
/// Built once, a fader keeps its drag, its focus and its connections through a resize.
class FaderRow : public QWidget {
    Q_OBJECT
public:
    struct Size {
        qreal width = 0;
        qreal height = 0;
        bool operator==(const Size&) const = default;
    };
    using Rule = std::function<Size(QSize room)>;

    explicit FaderRow(Rule rule, QWidget* parent = nullptr);

    QHBoxLayout* row() const { return m_row; }

    /// Sizes every fader in the row by the rule for that room; true when the size changed.
    /// The row's size hint is the new one on return.
    bool fit(QSize room);
    /// The size the faders have now.
    Size faderSize() const { return m_size; }
    /// Lays the row out again at once, after the panel changed the size of something in it.
    void relayout();

private:
    Rule m_rule;
    QHBoxLayout* m_row;
    /// None yet: the first fit always sizes the faders.
    Size m_size{-1, -1};
};

} // namespace quorvane
