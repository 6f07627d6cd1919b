#pragma once

#include <QColor>
#include <QWidget>

class QHBoxLayout;

namespace quorvane {

/// A bank of the voice effects panel: its title in the bank's accent over a row of faders,
/// in a faint steel box with a hairline edge.
class FXBank : public QWidget {
    Q_OBJECT
public:
    FXBank(const QString& title, const QColor& accent, QWidget* parent = nullptr);

    void addFader(QWidget* fader);
    QString title() const { return m_title; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    QColor m_accent;
    QHBoxLayout* m_row;
};

} // namespace quorvane
