#pragma once

#include "ui/toolkit/RackGlyph.h"

#include <QColor>
#include <QVariant>
#include <QVector>
#include <QWidget>

namespace quorvane {

/// A strip of tabs sharing its width: each an icon and a title; the selected one is lit in
/// the accent. Clicking a tab selects its value; with the keyboard's focus, the arrow keys
/// select the tab before or after. Assistive technology sees its tabs as page tabs
/// (`RackTabBarAccessible`).
class RackTabBar : public QWidget {
    Q_OBJECT
public:
    struct Tab {
        QVariant value;
        RackGlyph::Kind icon;
        QString title;
    };

    RackTabBar(QVector<Tab> tabs, QVariant selection, const QColor& accent, QWidget* parent = nullptr);

    int count() const { return int(m_tabs.size()); }
    const Tab& tab(int index) const { return m_tabs[index]; }
    QVariant selection() const { return m_selection; }
    void setSelection(const QVariant& value);
    /// The rectangle of the tab at `index`.
    QRectF tabRect(int index) const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void selectionChanged(const QVariant& value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QVector<Tab> m_tabs;
    QVariant m_selection;
    QColor m_accent;
    QFont m_font;
};

} // namespace quorvane
