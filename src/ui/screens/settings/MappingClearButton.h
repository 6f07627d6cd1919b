#pragma once

#include <QAbstractButton>

namespace quorvane {

/// The small round "clear" button beside a binding slot on the mapping sheet. Its owner
/// hides it while the slot is unbound; it keeps its place then, so the row does not move.
class MappingClearButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit MappingClearButton(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace quorvane
