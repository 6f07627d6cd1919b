#pragma once

#include <QColor>
#include <QWidget>

class QVBoxLayout;

namespace quorvane {

class RackLabelPlate;

/// The rack's panel: a metal face (brushed under a brushed skin, a flat gradient otherwise)
/// with a hairline edge, a bevel, an optional title plate and corner screws when both the
/// panel and the skin ask for them. Its corner radius never exceeds the skin's. The panel is
/// as large as its content unless the environment asks it to fill or to span the width.
class RackPanel : public QWidget {
    Q_OBJECT
public:
    RackPanel(const QString& title, const QColor& accent, bool screws = true, qreal cornerRadius = 10,
              QWidget* parent = nullptr);

    /// A screen's one panel: the only thing in `host`, 4 points in from its edges, with screws,
    /// filling all the room the host is given.
    static RackPanel* fillHost(QWidget* host, const QString& title, const QColor& accent);

    /// Puts the content in the panel, 14 points in from every side (ownership passes).
    void setContent(QWidget* content);

    qreal radius() const { return m_radius; }
    bool showsScrews() const { return m_screws; }
    /// The title plate; null for a panel without a title.
    RackLabelPlate* plate() const { return m_plate; }

    /// At the panel's present width when its content wraps, so a panel that keeps to its
    /// content's height shows every wrapped line.
    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void followEnvironment();

    qreal m_radius;
    bool m_screws;
    RackLabelPlate* m_plate = nullptr;
    QVBoxLayout* m_body = nullptr;
    QWidget* m_overlay = nullptr;
};

} // namespace quorvane
