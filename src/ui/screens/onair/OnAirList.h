#pragma once

#include <QListView>

namespace quorvane {

/// The list of the On Air panels: rows painted by their delegate on a dark rounded well
/// (steel0 at half opacity, corners of 6), no frame, and no selection drawn: the rows keep
/// no selection of their own that the operator would see.
class OnAirList : public QListView {
    Q_OBJECT
public:
    explicit OnAirList(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace quorvane
