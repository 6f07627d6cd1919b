/*
 * Builds one clickable row per skin on a painted well and keeps the mark on the skin named in the
 * stored setting. A click goes to Rack::setSkin() and marks nothing itself; the mark moves when
 * UserDefaults reports a change of the skin's key. A change of that setting made elsewhere
 * therefore reaches the rows the same way.
 */
#include "ui/screens/settings/AppearanceSettingsPanel.h"

#include "core/StationDefaults.h"
#include "ui/screens/settings/SkinRow.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackFonts.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace quorvane {

namespace {

/// The rows on a darker well, clipped to its rounded edge, with a hairline between rows.
class SkinList : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        const SkinPalette& skin = Rack::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
        QColor well = skin.steel0;
        well.setAlphaF(0.5);
        p.fillPath(shape, well);
        const auto rows = findChildren<SkinRow*>(Qt::FindDirectChildrenOnly);
        // Each line fills the 1 px gap the layout leaves under a row: a row covering y 0 to 39 has
        // its line at y 40, and the next row starts at 41. The exception goes by skin, not by
        // position, so reordering the skins moves the missing line too.
        for (SkinRow* row : rows)
            if (row->skin() != StationSkin::crimson)
                p.fillRect(QRect(0, row->geometry().bottom() + 1, width(), 1), skin.hairline);
        p.setPen(QPen(skin.hairline, 1));
        p.drawPath(shape);
    }
};
} // namespace

AppearanceSettingsPanel::AppearanceSettingsPanel(QWidget* parent)
    : RackPanel(QStringLiteral("Appearance"), Rack::current().violet, true, 10, parent)
{
    setObjectName(QStringLiteral("appearancePanel"));
    auto* list = new SkinList;
    auto* stack = new QVBoxLayout(list);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(1); // room for the hairline between rows
    for (StationSkin skin : allStationSkins()) {
        auto* row = new SkinRow(skin, list);
        row->setFixedHeight(SkinRow::kHeight);
        connect(row, &QAbstractButton::clicked, this, [skin] { Rack::setSkin(skin); });
        stack->addWidget(row);
        m_rows.push_back(row);
    }
    setContent(list);
    connect(&UserDefaults::standard(), &UserDefaults::changed, this, [this](const QString& key) {
        if (key == settings::stationSkin.key())
            markSkinInForce();
    });
    // The signal tells of later changes only, so the value already stored has to be read once
    // here.
    markSkinInForce();
}

// Sets every row, on or off, so the former mark goes out in the same pass.
void AppearanceSettingsPanel::markSkinInForce()
{
    // Exactly the stored text: a value that names no skin marks none.
    const QString stored = settings::stationSkin.read();
    for (SkinRow* row : m_rows)
        row->setInForce(rawValue(row->skin()) == stored);
}

} // namespace quorvane
