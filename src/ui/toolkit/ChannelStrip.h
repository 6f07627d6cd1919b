#pragma once

#include <QColor>
#include <QWidget>

namespace quorvane {

class DAWButton;

/// A mixer strip: a lit button on top, the strip's fader, and a name plate in the strip's
/// colour, on a steel face with a coloured bar along its top edge. The button reports
/// presses through muteButton()'s clicked(); the owner lights it.
class ChannelStrip : public QWidget {
    Q_OBJECT
public:
    ChannelStrip(const QString& name, const QColor& color, qreal width, const QString& muteTitle, bool muteOn,
                 QWidget* fader, QWidget* parent = nullptr);

    DAWButton* muteButton() const { return m_mute; }
    QString name() const { return m_name; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    QColor m_color;
    DAWButton* m_mute;
    QWidget* m_plate;
};

} // namespace quorvane
