/*
 * Lists hour clocks with a row of keys below and reports what the operator picks, without changing
 * a clock itself. The owner passes clocks in through setClocks() or setSelection(), which fill and
 * mark the list with its signals blocked; a row change made by the operator comes out as
 * clockChosen(). Each list item carries its clock's id as user data, and that id ties a row to its
 * clock in both directions. The keys only forward their clicks as signals, and the owner switches
 * them on and off through enableKeys().
 */
#include "ui/screens/scheduling/ClockListPanel.h"

#include "ui/screens/scheduling/SchedulingRules.h"
#include "ui/screens/scheduling/ScreenParts.h"
#include "ui/toolkit/LED.h"
#include "ui/toolkit/ListWell.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackButtonStyle.h"
#include "ui/toolkit/RackEnvironment.h"
#include "ui/toolkit/RackFonts.h"
#include "ui/toolkit/RackGlyph.h"
#include "ui/toolkit/RackPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace quorvane {

// The list takes all spare height through its stretch of 1, so the keys keep their own height at
// the bottom. Only the keys that are later enabled or disabled are kept as members; New and the
// templates key stay local because they are not touched again.
ClockListPanel::ClockListPanel(QWidget* parent) : QWidget(parent)
{
    const SkinPalette& skin = Rack::current();
    // The 4-point margin the screens keep around their panels.
    auto* margin = new QVBoxLayout(this);
    margin->setContentsMargins(4, 4, 4, 4);
    auto* panel = new RackPanel(QStringLiteral("Hour Clocks"), skin.amber, true, 10);
    auto* content = new QWidget(panel);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    m_list = new QListWidget(content);
    m_list->setObjectName(QStringLiteral("clockList"));
    m_list->setAccessibleName(QStringLiteral("Hour Clocks"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Row -1 means no current row and has no item to read an id from, so it is passed over. Only
    // changes outside the blocked sections of setClocks() and setSelection() reach this handler.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            Q_EMIT clockChosen(m_list->item(row)->data(Qt::UserRole).toLongLong());
    });
    column->addWidget(new ListWell(m_list, content), 1);

    // The keys are sized down to fit the narrowest list the host gives (200 points).
    auto* keyBox = new QWidget(content);
    RackEnvironment::setScale(keyBox, 0.8);
    auto* keys = new QVBoxLayout(keyBox);
    keys->setContentsMargins(0, 0, 0, 0);
    keys->setSpacing(6);
    auto* three = new QHBoxLayout;
    // Closer than the column's keys: New's symbol takes the room the narrowest list has.
    three->setSpacing(4);
    QPushButton* add = ScreenParts::key(QString(), skin.amber, false, keyBox);
    add->setObjectName(QStringLiteral("newClock"));
    RackButtonStyle::setLabel(add, RackGlyph::Kind::plus, QStringLiteral("New"));
    m_duplicate = ScreenParts::key(QStringLiteral("Duplicate"), skin.amber, false, keyBox);
    m_duplicate->setObjectName(QStringLiteral("duplicateClock"));
    m_delete = ScreenParts::key(QString(), skin.red, false, keyBox);
    m_delete->setObjectName(QStringLiteral("deleteClock"));
    RackButtonStyle::setLabel(m_delete, RackGlyph::Kind::trash, QString());
    m_delete->setToolTip(QStringLiteral("Delete this clock"));
    m_delete->setAccessibleName(QStringLiteral("Delete"));
    three->addWidget(add);
    three->addWidget(m_duplicate);
    three->addWidget(m_delete);
    keys->addLayout(three);
    m_deleteAll = ScreenParts::key(QString(), skin.red, false, keyBox);
    m_deleteAll->setObjectName(QStringLiteral("deleteAllClocks"));
    RackButtonStyle::setLabel(m_deleteAll, RackGlyph::Kind::trash, QStringLiteral("Delete All Clocks"));
    keys->addWidget(m_deleteAll);
    QPushButton* templates =
        ScreenParts::key(QStringLiteral("Add Broadcast Templates"), skin.violet, true, keyBox);
    templates->setObjectName(QStringLiteral("addTemplates"));
    keys->addWidget(templates);
    column->addWidget(keyBox);
    panel->setContent(content);
    margin->addWidget(panel);

    // Signal joined to signal: a click goes straight out, and the owner already knows which clock
    // is selected from clockChosen() or from what it set.
    connect(add, &QPushButton::clicked, this, &ClockListPanel::newClockAsked);
    connect(m_duplicate, &QPushButton::clicked, this, &ClockListPanel::duplicateAsked);
    connect(m_delete, &QPushButton::clicked, this, &ClockListPanel::deleteAsked);
    connect(m_deleteAll, &QPushButton::clicked, this, &ClockListPanel::deleteAllAsked);
    connect(templates, &QPushButton::clicked, this, &ClockListPanel::templatesAsked);
}

// Rebuilds every row from scratch, so item pointers from before the call are no longer valid.
// Duplicate and Delete are not touched here; enableKeys() sets those.
void ClockListPanel::setClocks(const std::vector<HourClock>& clocks, std::optional<int64_t> selection)
{
    const SkinPalette& skin = Rack::current();
    // Both clear() and setCurrentItem() change the current row, which would otherwise be announced
    // as the operator's choice.
    const QSignalBlocker block(m_list);
    m_list->clear();
    for (const HourClock& clock : clocks) {
        // Giving the list as parent also appends the item, so rows follow the order of `clocks`.
        auto* item = new QListWidgetItem(m_list);
        item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(clock.id));
        // The item has no text of its own, as the face widget draws the name; this role gives the
        // name to screen readers.
        item->setData(Qt::AccessibleTextRole, clock.name);
        auto* face = new QWidget(m_list);
        auto* line = new QHBoxLayout(face);
        line->setContentsMargins(6, 3, 6, 3);
        line->setSpacing(8);
        line->addWidget(new LED(true, SchedulingRules::clockColor(clock.id), 8, false, face));
        QLabel* name =
            ScreenParts::label(clock.name, RackFonts::system(12, QFont::Normal), skin.textPrimary, face);
        // With its width hint ignored, a long name cannot widen the row, which matters because the
        // list has no horizontal scroll bar; the slot count stays in view.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        line->addWidget(name, 1);
        line->addWidget(ScreenParts::label(QString::number(clock.slots.size()),
                                           RackFonts::label(10, QFont::DemiBold), skin.textDim, face));
        // An item does not take its height from the widget set on it, so the hint is copied over
        // by hand.
        item->setSizeHint(face->sizeHint());
        m_list->setItemWidget(item, face);
        // An empty `selection` equals no id, so then no row is marked.
        if (selection == clock.id)
            m_list->setCurrentItem(item);
    }
    m_deleteAll->setEnabled(!clocks.empty());
}

// Marks a row in the list as it stands, without rebuilding it.
void ClockListPanel::setSelection(std::optional<int64_t> clockID)
{
    const QSignalBlocker block(m_list);
    // Cleared first, so that no id, or an id not in the list, leaves no row marked instead of the
    // earlier one.
    m_list->setCurrentRow(-1);
    for (int i = 0; i < m_list->count(); ++i) {
        if (clockID && m_list->item(i)->data(Qt::UserRole).toLongLong() == *clockID)
            m_list->setCurrentRow(i);
    }
}

void ClockListPanel::enableKeys(bool hasSelection, bool hasClocks)
{
    m_duplicate->setEnabled(hasSelection);
    m_delete->setEnabled(hasSelection);
    m_deleteAll->setEnabled(hasClocks);
}

} // namespace quorvane
