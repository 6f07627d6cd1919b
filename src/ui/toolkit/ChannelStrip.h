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

    /// A new width for the strip and its name plate, for a panel whose room changed.
    void setStripWidth(qreal width);

    DAWButton* muteButton() const { return m_mute; }
    QString name() const { return m_name; }
    /// True when the plate shows the whole name: on one line, or on two where one line would
    /// have to be cut.
    bool nameFits() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    /// The name as the plate draws it: its font, its text (with a line break where it takes
    /// two lines) and whether all of it shows.
    struct PlateText {
        QFont font;
        QString text;
        bool whole = true;
    };
    PlateText plateText() const;

    QString m_name;
    QColor m_color;
    DAWButton* m_mute;
    QWidget* m_plate;
};

} // namespace quorvane
