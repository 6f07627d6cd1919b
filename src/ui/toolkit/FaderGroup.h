#pragma once

#include <QWidget>

class QHBoxLayout;

namespace quorvane {

/// A titled group of faders in a mixer panel: the title over a top-aligned row.
class FaderGroup : public QWidget {
    Q_OBJECT
public:
    explicit FaderGroup(const QString& title, QWidget* parent = nullptr);

    void addFader(QWidget* fader);
    QString title() const { return m_title; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    QHBoxLayout* m_row;
};

} // namespace quorvane
