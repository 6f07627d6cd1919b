#pragma once

#include <QWidget>

class QHBoxLayout;

namespace quorvane {

/// The recessed tray that holds a row of keys (the mode switch's cells, the transport
/// keys): dark steel with a hairline edge, the keys 3 points in and 3 apart.
class KeyTray : public QWidget {
    Q_OBJECT
public:
    explicit KeyTray(QWidget* parent = nullptr);

    void addKey(QWidget* key);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QHBoxLayout* m_row = nullptr;
};

} // namespace quorvane
