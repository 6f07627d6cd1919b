/*
 * Edits the production held in the store through a switch, three element rows and four faders,
 * without keeping a copy of its own. Each control reads its value from the store through a getter
 * and changes it by copying the whole production, altering one field and passing the copy to
 * write(). The display follows the store's productionChanged signal, which runs refresh(), so
 * changes made elsewhere show up the same way. The store is captured by reference in all these
 * callbacks and must outlive the section.
 */
#include "ui/screens/studio/ProductionSection.h"

#include "ui/screens/studio/ProductionElementRow.h"
#include "ui/screens/studio/StudioLabels.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackToggleStyle.h"
#include "ui/toolkit/VFader.h"
#include "voice/StationIDProductionStore.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace quorvane {

namespace {

constexpr qreal kFaderHeight = 120;
constexpr qreal kFaderWidth = 54;

using Production = StationIDProduction;
using Element = std::optional<ProductionElement> Production::*;

} // namespace

ProductionSection::ProductionSection(StationIDProductionStore& store, LibraryStore& library, Pickers& pickers,
                                     audio::SoundServer* sound, QWidget* parent)
    : QWidget(parent), m_store(store)
{
    const SkinPalette& skin = Rack::current();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(StudioLabels::hairline());
    m_switch = new QCheckBox(QStringLiteral("Produce with intro \u00B7 bed \u00B7 outro"));
    m_switch->setObjectName(QStringLiteral("productionSwitch"));
    RackToggleStyle::apply(m_switch, skin.violet);
    // Only the flag changes. The chosen elements and levels stay in the production, so switching
    // off and on again brings them back.
    connect(m_switch, &QCheckBox::toggled, this, [this](bool on) {
        Production p = m_store.production();
        p.enabled = on;
        write(p);
    });
    column->addWidget(m_switch, 0, Qt::AlignLeft);

    m_elements = new QWidget;
    m_elements->setObjectName(QStringLiteral("elements"));
    auto* group = new QVBoxLayout(m_elements);
    group->setContentsMargins(0, 0, 0, 0);
    group->setSpacing(8);
    // Each entry names the production field its row edits by a pointer to member, so one pair of
    // callbacks serves all three rows.
    const struct {
        const char* label;
        ProductionElementRow::Kind kind;
        Element field;
    } rows[] = {
        {"INTRO", ProductionElementRow::Kind::stinger, &Production::intro},
        {"BED", ProductionElementRow::Kind::bed, &Production::bed},
        {"OUTRO", ProductionElementRow::Kind::stinger, &Production::outro},
    };
    for (int i = 0; i < 3; ++i) {
        // The field is copied out of the table because the callbacks outlive `rows`, which ends
        // with the constructor.
        const Element field = rows[i].field;
        m_rows[i] = new ProductionElementRow(
            QString::fromLatin1(rows[i].label), rows[i].kind, library, pickers, sound,
            [this, field] { return m_store.production().*field; },
            [this, field](const std::optional<ProductionElement>& e) {
                // The production is fetched afresh for each write. A copy kept from construction
                // would overwrite what the other controls have changed since.
                Production p = m_store.production();
                p.*field = e;
                write(p);
            });
        group->addWidget(m_rows[i]);
    }
    // The indexes follow the order of the table above; a change of order there has to be made here
    // too.
    m_rows[0]->setObjectName(QStringLiteral("introRow"));
    m_rows[1]->setObjectName(QStringLiteral("bedRow"));
    m_rows[2]->setObjectName(QStringLiteral("outroRow"));

    m_bedFaders = new QWidget;
    m_bedFaders->setObjectName(QStringLiteral("bedFaders"));
    auto* faders = new QHBoxLayout(m_bedFaders);
    faders->setContentsMargins(0, 4, 0, 0);
    faders->setSpacing(6);
    // The lambda captures by reference and is only called inside the constructor; the getter and
    // setter are moved into the fader, which keeps them. Each fader is also listed in m_faders for
    // lookup and repainting.
    auto add = [&](const char* label, FaderRange range, const char* unit, float reset, const QColor& accent,
                   std::function<float()> get, std::function<void(float)> set) {
        VFader::Config c;
        c.label = QString::fromLatin1(label);
        c.range = range;
        c.unit = QString::fromLatin1(unit);
        c.decimals = 1;
        c.percent = false;
        c.accent = accent;
        c.height = kFaderHeight;
        c.taper = FaderTaper::Kind::linear;
        c.resetValue = reset;
        c.faderWidth = kFaderWidth;
        c.showLabel = true;
        auto* fader = new VFader(c, std::move(get), std::move(set));
        faders->addWidget(fader, 0, Qt::AlignTop);
        m_faders.push_back(fader);
    };
    // Builds the getter and setter for one float field. The pointer to member is captured by
    // value, so both functions stay valid after the constructor returns.
    auto level = [this](float Production::*field) {
        return std::pair{std::function<float()>([this, field] { return m_store.production().*field; }),
                         std::function<void(float)>([this, field](float v) {
                             Production p = m_store.production();
                             p.*field = v;
                             write(p);
                         })};
    };
    // The two timings are doubles in the production; the faders edit them as floats.
    auto seconds = [this](double Production::*field) {
        return std::pair{std::function<float()>([this, field] { return float(m_store.production().*field); }),
                         std::function<void(float)>([this, field](float v) {
                             Production p = m_store.production();
                             p.*field = double(v);
                             write(p);
                         })};
    };
    // A freshly built production supplies the reset values, so they follow the defaults of
    // StationIDProduction and not what the store holds at present.
    const Production defaults;
    auto [underGet, underSet] = level(&Production::bedUnderVoiceDB);
    add("BED UNDER VOICE", {-30, -4}, "dB", defaults.bedUnderVoiceDB, skin.violet, underGet, underSet);
    auto [aloneGet, aloneSet] = level(&Production::bedAloneDB);
    add("BED ALONE", {-18, 0}, "dB", defaults.bedAloneDB, skin.violet, aloneGet, aloneSet);
    auto [leadGet, leadSet] = seconds(&Production::bedLeadIn);
    add("LEAD-IN", {0, 4}, "s", float(defaults.bedLeadIn), skin.cyan, leadGet, leadSet);
    // The tail cannot be set below 0.5 s with its fader, while the lead-in can go down to 0.
    auto [tailGet, tailSet] = seconds(&Production::bedTail);
    add("TAIL", {0.5f, 5}, "s", float(defaults.bedTail), skin.cyan, tailGet, tailSet);
    faders->addStretch(1);
    group->addWidget(m_bedFaders);
    column->addWidget(m_elements);
    column->addStretch(1);

    // The first refresh() comes last because it touches the switch, the rows and the faders, which
    // must all exist by then.
    connect(&m_store, &StationIDProductionStore::productionChanged, this, &ProductionSection::refresh);
    refresh();
}

VFader* ProductionSection::fader(const QString& label) const
{
    // The label must match exactly, capitals included, as in "LEAD-IN". An unknown label gives
    // null, so callers have to check the result.
    for (VFader* f : m_faders)
        if (f->config().label == label)
            return f;
    return nullptr;
}

void ProductionSection::write(const Production& production)
{
    // No refresh() here: the controls are brought up to date by the store's productionChanged
    // signal.
    m_store.setProduction(production);
}

void ProductionSection::refresh()
{
    const Production& p = m_store.production();
    {
        // setChecked() emits toggled when the state changes, and that handler writes to the store.
        // Without the blocker, showing a value that came from the store would write it back and
        // start another round.
        const QSignalBlocker block(m_switch);
        m_switch->setChecked(p.enabled);
    }
    // Disabling the container disables the rows and faders inside it in one step, and they remain
    // visible.
    m_elements->setEnabled(p.enabled);
    for (ProductionElementRow* row : m_rows)
        row->refresh();
    // The faders depend on the bed alone, not on the switch: with a bed chosen and the production
    // off they are shown but disabled.
    m_bedFaders->setVisible(p.bed.has_value());
    // The faders were given getters, not values, so a repaint is requested and no new value is
    // passed.
    for (VFader* f : m_faders)
        f->update();
}

} // namespace quorvane
