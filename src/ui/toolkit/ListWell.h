#pragma once

#include <QWidget>

namespace quorvane {

/// The recessed ground behind a list on a screen: the skin's darkest steel at
/// half strength in a rounded rectangle of radius 6, holding one content widget edge to
/// edge.
class ListWell : public QWidget {
    Q_OBJECT
public:
    explicit ListWell(QWidget* content, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace quorvane
