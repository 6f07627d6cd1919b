/*
 * Joins the recorder sheet's production switch and its intro, bed and outro rows to two separate
 * stores of data. The switch writes to the sheet's own CartRecorderState and then asks for a new
 * run, while the rows read and write the shared StationIDProductionStore. Changes come back as
 * signals: the state's brings the switch and the rows' visibility up to date, and the store's
 * makes each row read its element again.
 */
#include "ui/screens/carts/CartProductionSection.h"

#include "ui/screens/carts/CartRecorderState.h"
#include "ui/screens/studio/ProductionElementRow.h"
#include "ui/screens/studio/StudioLabels.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackToggleStyle.h"
#include "voice/StationIDProductionStore.h"

#include <QCheckBox>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace quorvane {

CartProductionSection::CartProductionSection(CartRecorderState& state, StationIDProductionStore& store,
                                             LibraryStore& library, Pickers& pickers,
                                             audio::SoundServer* sound, std::function<void()> reprocess,
                                             QWidget* parent)
    : QWidget(parent), m_state(state), m_store(store)
{
    const SkinPalette& skin = Rack::current();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(StudioLabels::hairline());
    m_switch = new QCheckBox(
        QStringLiteral("Produce with intro \u00B7 bed \u00B7 outro (same as the Station ID recorder)"));
    m_switch->setObjectName(QStringLiteral("productionSwitch"));
    RackToggleStyle::apply(m_switch, skin.violet);
    // The state is set before reprocess() is called, because the run reads `produce` as it starts.
    connect(m_switch, &QCheckBox::toggled, this, [this, reprocess = std::move(reprocess)](bool on) {
        m_state.produce = on;
        Q_EMIT m_state.changed();
        reprocess();
    });
    column->addWidget(m_switch, 0, Qt::AlignLeft);

    m_elements = new QWidget;
    m_elements->setObjectName(QStringLiteral("elements"));
    auto* rows = new QVBoxLayout(m_elements);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);
    using Element = std::optional<ProductionElement> StationIDProduction::*;
    const struct {
        const char* label;
        ProductionElementRow::Kind kind;
        Element field;
    } elements[] = {
        {"INTRO", ProductionElementRow::Kind::stinger, &StationIDProduction::intro},
        {"BED", ProductionElementRow::Kind::bed, &StationIDProduction::bed},
        {"OUTRO", ProductionElementRow::Kind::stinger, &StationIDProduction::outro},
    };
    for (int i = 0; i < 3; ++i) {
        // A copy of the member pointer goes into both callbacks, as the table it comes from ends
        // with this constructor.
        const Element field = elements[i].field;
        m_rows[i] = new ProductionElementRow(
            QString::fromLatin1(elements[i].label), elements[i].kind, library, pickers, sound,
            [this, field] { return m_store.production().*field; },
            [this, field](const std::optional<ProductionElement>& element) {
                // The whole production is copied, one field replaced and the result stored, so
                // setting the bed keeps the intro, the outro and the rest. An empty element clears
                // its field.
                StationIDProduction production = m_store.production();
                production.*field = element;
                m_store.setProduction(production);
            });
        rows->addWidget(m_rows[i]);
    }
    m_rows[0]->setObjectName(QStringLiteral("introRow"));
    m_rows[1]->setObjectName(QStringLiteral("bedRow"));
    m_rows[2]->setObjectName(QStringLiteral("outroRow"));
    column->addWidget(m_elements);

    connect(&state, &CartRecorderState::changed, this, &CartProductionSection::refresh);
    // Reaches the rows whoever changed the production, so an edit made elsewhere shows here too.
    connect(&store, &StationIDProductionStore::productionChanged, this, [this] {
        for (ProductionElementRow* row : m_rows)
            row->refresh();
    });
    refresh();
}

void CartProductionSection::refresh()
{
    {
        // Without the blocker, a state change that flips the switch would run its toggled handler,
        // which signals the state again and starts another processing run.
        const QSignalBlocker quiet(m_switch);
        m_switch->setChecked(m_state.produce);
    }
    m_elements->setVisible(m_state.produce);
}

} // namespace quorvane
