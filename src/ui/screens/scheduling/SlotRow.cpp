/*
 * Edits one clock slot through a column of control lines, three of which wrap when the row is
 * narrow. The constructor builds the controls without values; refresh() reads the slot through the
 * binding and fills them, so the owner has to call it, after setClockID(), before the row shows
 * the slot. Handlers that change a value go through edit(), which reads the slot, changes it,
 * writes it back and refreshes. The row keeps no copy of the slot. The grip starts a drag that
 * carries the slot id, and acting on the drop is left to the receiver.
 */
#include "ui/screens/scheduling/SlotRow.h"

#include "core/Clock.h"
#include "library/LibraryStore.h"
#include "scheduling/ClockStore.h"
#include "ui/screens/scheduling/EntryFields.h"
#include "ui/screens/scheduling/ScreenParts.h"
#include "ui/screens/scheduling/SlotCategoryPickers.h"
#include "ui/toolkit/MinSecField.h"
#include "ui/toolkit/TimeField.h"
#include "ui/screens/scheduling/TrackPickButton.h"
#include "ui/screens/scheduling/WrappingLine.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackButtonStyle.h"
#include "ui/toolkit/RackFonts.h"
#include "ui/toolkit/RackGlyph.h"
#include "ui/toolkit/RackToggleStyle.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDrag>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace quorvane {

namespace {

/// The lines under the first start under its pickers, past the grip and the number.
constexpr int kLineIndent = 34;

} // namespace

QString SlotRow::mimeType()
{
    return QStringLiteral("application/x-quorvane-clock-slot");
}

// The binding's three functions are called without a check, so each must be set.
SlotRow::SlotRow(const LibraryStore& library, const ClockStore& clocks, QUuid slotID, Binding binding,
                 QWidget* parent)
    : QWidget(parent), m_library(library), m_clocks(clocks), m_slotID(slotID), m_binding(std::move(binding))
{
    // In a list lower than its rows, a row keeps its height and the list scrolls: squeezed,
    // its fields would be cut.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(6);
    // The order of these calls is the order of the lines on screen.
    buildLineOne(column);
    buildLineTwo(column);
    buildLineThree(column);
    buildLineFour(column);
}

// Defined here because the header only declares EntryFields and SlotCategoryPickers, and a
// unique_ptr needs the whole type to delete it.
SlotRow::~SlotRow() = default;

// A choice that changes the pool clears what was picked from the old one: type, category and
// subcategory drop the fixed track, and a category drops the subcategory as well. The kind changes
// nothing else in the slot, so an edit to a block and back does not touch the track.
void SlotRow::buildLineOne(QLayout* column)
{
    const SkinPalette& skin = Rack::current();
    auto* line = new QHBoxLayout;
    // Tighter than the other lines: the row's widest line has to fit the editor pane.
    line->setSpacing(6);
    line->setContentsMargins(0, 0, 0, 0);

    m_grip = new QLabel(this);
    m_grip->setPixmap(ScreenParts::glyph(RackGlyph::Kind::grip, skin.textDim, 14));
    m_grip->setCursor(Qt::OpenHandCursor);
    m_grip->setToolTip(QStringLiteral("Drag to reorder"));
    // A label starts no drag by itself; eventFilter() handles the press and the moves on the grip.
    m_grip->installEventFilter(this);
    line->addWidget(m_grip);

    m_number = ScreenParts::caption(QString(), skin.textDim, this);
    m_number->setObjectName(QStringLiteral("slotNumber"));
    m_number->setFont(RackFonts::label(11, QFont::DemiBold));
    m_number->setFixedWidth(24);
    m_number->setAlignment(Qt::AlignCenter);
    line->addWidget(m_number);

    // At least 100 and up to what "Block (fills until…)" needs: in the rack's style that is a
    // little over the 140 points a plainer face takes.
    m_kind = ScreenParts::picker(100, QWIDGETSIZE_MAX, "cyan", this);
    m_kind->setObjectName(QStringLiteral("kindPicker"));
    m_kind->addItem(QStringLiteral("Single item"), QVariant::fromValue(int(SlotKind::item)));
    m_kind->addItem(QStringLiteral("Block (fills until…)"), QVariant::fromValue(int(SlotKind::rotation)));
    // activated fires for the operator's choice only, so setting the index in refresh() does not
    // write the slot back.
    connect(m_kind, &QComboBox::activated, this, [this](int index) {
        const auto kind = SlotKind(m_kind->itemData(index).toInt());
        edit([kind](ClockSlot& s) { s.kind = kind; });
    });
    line->addWidget(m_kind);

    m_type = ScreenParts::picker(80, 95, "violet", this);
    m_type->setObjectName(QStringLiteral("typePicker"));
    // This entry has no data, which the handler below reads as no type. refresh() counts on it
    // being at index 0.
    m_type->addItem(QStringLiteral("Any type"));
    for (TrackType type : kAllTrackTypes)
        m_type->addItem(label(type), QVariant::fromValue(int(type)));
    connect(m_type, &QComboBox::activated, this, [this](int index) {
        const QVariant data = m_type->itemData(index);
        const std::optional<TrackType> type =
            data.isValid() ? std::optional<TrackType>(TrackType(data.toInt())) : std::nullopt;
        edit([type](ClockSlot& s) {
            s.type = type;
            s.trackID.reset();
        });
    });
    line->addWidget(m_type);

    m_categories = std::make_unique<SlotCategoryPickers>(
        m_library, this,
        [this](std::optional<int64_t> category) {
            // The old subcategory belongs to the old category, so both change in one write and the
            // editor never gets a pair that does not match.
            edit([category](ClockSlot& s) {
                s.categoryID = category;
                s.subcategoryID.reset();
                s.trackID.reset();
            });
        },
        [this](std::optional<int64_t> subcategory) {
            edit([subcategory](ClockSlot& s) {
                s.subcategoryID = subcategory;
                s.trackID.reset();
            });
        });
    line->addWidget(m_categories->category());
    line->addWidget(m_categories->subcategory());

    m_count = ScreenParts::caption(QString(), skin.textDim, this);
    m_count->setObjectName(QStringLiteral("trackCount"));
    m_count->setFixedWidth(60);
    line->addWidget(m_count);
    line->addStretch(1);

    m_delete = new QPushButton(this);
    m_delete->setObjectName(QStringLiteral("deleteSlot"));
    m_delete->setToolTip(QStringLiteral("Delete this slot"));
    m_delete->setAccessibleName(QStringLiteral("Delete"));
    RackButtonStyle::apply(m_delete, skin.red);
    RackButtonStyle::setLabel(m_delete, RackGlyph::Kind::trash, QString());
    // The handler does nothing after remove(), so it does not depend on the row outliving the
    // call.
    connect(m_delete, &QPushButton::clicked, this, [this] { m_binding.remove(); });
    line->addWidget(m_delete);
    column->addItem(line);

    // Where the pane is too narrow for the whole line, the category pickers and the count
    // go on under the kind and type: cut short or scrolled sideways, they could not be read.
    m_lineOneWrap = {line,
                     WrappingLine::continuation(column, kLineIndent, 6),
                     {m_grip, m_number, m_kind, m_type, m_delete},
                     {m_categories->category(), m_categories->subcategory(), m_count},
                     m_type};
}

// Asking for a new layout only when the line really changed keeps a plain resize from setting off
// another pass in the list.
void SlotRow::fit(WrappingLine& wrap)
{
    // The row is now higher or lower: the list makes room for it.
    if (wrap.fit(width(), layout()->contentsMargins()))
        updateGeometry();
}

// The three wraps are filled in by the build methods during construction, before a resize can
// arrive.
void SlotRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fit(m_lineOneWrap);
    fit(m_entryLineWrap);
    fit(m_blockLineWrap);
}

void SlotRow::buildLineTwo(QLayout* column)
{
    const SkinPalette& skin = Rack::current();
    m_trackLine = new QWidget(this);
    m_trackLine->setObjectName(QStringLiteral("trackLine"));
    auto* line = new QHBoxLayout(m_trackLine);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    // The terms come to 8.
    line->addSpacing(14 - 6 + 10 - 10);
    QLabel* title = ScreenParts::caption(QStringLiteral("Track"), skin.textDim, m_trackLine);
    title->setFixedWidth(24);
    title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(title);
    // The button gets a function rather than a list, so the candidates follow the slot as it is
    // when they are asked for, not as it was when the row was built.
    m_track = new TrackPickButton(
        m_library, [this] { return pool(); }, m_trackLine);
    m_track->setObjectName(QStringLiteral("trackPicker"));
    m_track->setMaximumWidth(340);
    m_track->setMinimumWidth(200);
    // An empty choice takes the fixed track off the slot, and the refresh in edit() then hides the
    // note beside the button.
    connect(m_track, &TrackPickButton::chosen, this,
            [this](std::optional<int64_t> id) { edit([id](ClockSlot& s) { s.trackID = id; }); });
    line->addWidget(m_track, 0, Qt::AlignLeft);
    m_fixedNote = ScreenParts::caption(
        QStringLiteral("Fixed — plays this exact file every time, ignoring repeat separation."),
        skin.amberDim, m_trackLine);
    m_fixedNote->setObjectName(QStringLiteral("fixedNote"));
    line->addWidget(m_fixedNote);
    line->addStretch(1);
    column->addWidget(m_trackLine);
}

void SlotRow::buildLineThree(QLayout* column)
{
    const SkinPalette& skin = Rack::current();
    auto* line = new QHBoxLayout;
    line->setContentsMargins(kLineIndent, 0, 0, 0);
    line->setSpacing(12);

    m_hard = new QCheckBox(QStringLiteral("Hard trigger"), this);
    m_hard->setObjectName(QStringLiteral("hardToggle"));
    m_hard->setFont(ScreenParts::captionFont());
    RackToggleStyle::apply(m_hard, skin.amber);
    // On sets a start of 0 seconds and off drops the start altogether: a trigger at 90 that is
    // switched off and on again is back at 0.
    connect(m_hard, &QCheckBox::clicked, this, [this](bool on) {
        edit([on](ClockSlot& s) { s.hardStart = on ? std::optional<int>(0) : std::nullopt; });
    });
    line->addWidget(m_hard);

    m_hardStart = new MinSecField(this);
    m_hardStart->setObjectName(QStringLiteral("hardStartField"));
    connect(m_hardStart, &MinSecField::secondsEdited, this,
            [this](int seconds) { edit([seconds](ClockSlot& s) { s.hardStart = seconds; }); });
    line->addWidget(m_hardStart);
    line->addStretch(1);
    column->addItem(line);

    // The next firing time sits under the trigger's start rather than beside it, so that
    // the whole text fits an editor pane of about 600 points.
    line = new QHBoxLayout;
    line->setContentsMargins(kLineIndent, 0, 0, 0);
    m_nextFire = ScreenParts::caption(QString(), skin.green, this);
    m_nextFire->setObjectName(QStringLiteral("nextFireLabel"));
    // Ignored lets the label be narrower than its text, where a long text would otherwise hold the
    // whole row wide. It also keeps a newly shortened text from changing the label's width.
    m_nextFire->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The text has to be shortened anew whenever the label's width changes, which eventFilter()
    // sees to.
    m_nextFire->installEventFilter(this);
    line->addWidget(m_nextFire, 1);
    column->addItem(line);

    // How the item enters gets a line of its own too.
    line = new QHBoxLayout;
    line->setContentsMargins(kLineIndent, 0, 0, 0);
    line->setSpacing(12);

    m_entryFields = std::make_unique<EntryFields>(
        this, EntryFields::Widths{96, 220, 84 + 22}, [this](const EntryFields::Change& change) {
            // The three entry fields change in one write. Holding `change` by reference works
            // because edit() runs it before returning.
            edit([&change](ClockSlot& s) { change(s.transition, s.stay, s.overlapSeconds); });
        });
    QComboBox* entry = m_entryFields->entry();
    entry->setToolTip(QStringLiteral("How this item comes in"));
    QComboBox* stay = m_entryFields->stay();
    stay->setToolTip(
        QStringLiteral("What the item already on air does while this one plays, until it finishes"));
    line->addWidget(entry);
    line->addWidget(stay);
    line->addWidget(m_entryFields->overlap());
    line->addStretch(1);
    column->addItem(line);
    // The stepper goes on under the pickers where the pane cannot hold all three.
    m_entryLineWrap = {line,
                       WrappingLine::continuation(column, kLineIndent, 12),
                       {entry, stay},
                       {m_entryFields->overlap()},
                       stay};
}

// The line sits in a widget of its own, with its wrapped part inside too, so refresh() can hide
// both at once for a single item.
void SlotRow::buildLineFour(QLayout* column)
{
    const SkinPalette& skin = Rack::current();
    m_blockLine = new QWidget(this);
    m_blockLine->setObjectName(QStringLiteral("blockLine"));
    auto* lines = new QVBoxLayout(m_blockLine);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(6);
    auto* line = new QHBoxLayout;
    lines->addLayout(line);
    line->setContentsMargins(kLineIndent, 0, 0, 0);
    line->setSpacing(12);
    m_untilText = ScreenParts::caption(QStringLiteral("Start no new track after"), skin.textDim, m_blockLine);
    line->addWidget(m_untilText);
    m_until = new TimeField(m_blockLine);
    m_until->setObjectName(QStringLiteral("untilField"));
    // Taken from the caption, so that what a screen reader says and what is shown stay alike.
    m_until->setAccessibleName(m_untilText->text());
    connect(m_until, &TimeField::secondsEdited, this,
            [this](int seconds) { edit([seconds](ClockSlot& s) { s.untilSeconds = seconds; }); });
    line->addWidget(m_until);
    m_fit = new QCheckBox(QStringLiteral("Never run past next hard trigger"), m_blockLine);
    m_fit->setObjectName(QStringLiteral("fitToggle"));
    m_fit->setFont(ScreenParts::captionFont());
    RackToggleStyle::apply(m_fit, skin.amber);
    connect(m_fit, &QCheckBox::clicked, this,
            [this](bool on) { edit([on](ClockSlot& s) { s.fitBeforeHard = on; }); });
    line->addWidget(m_fit);
    line->addStretch(1);
    // The switch goes on under the field where the pane cannot hold the whole line.
    m_blockLineWrap = {
        line, WrappingLine::continuation(lines, kLineIndent, 12), {m_untilText, m_until}, {m_fit}, m_until};
    column->addWidget(m_blockLine);
}

void SlotRow::setNumber(int number)
{
    m_number->setText(QString::number(number));
}

// Only marks the lists as stale; the caller still has to call refresh() to see the new ones.
void SlotRow::categoriesChanged()
{
    m_categories->categoriesChanged();
}

// A subcategory is used in place of its category, not along with it: category 3 with subcategory
// 12 asks for 12, category 3 alone asks for 3, and with neither no id is passed. refresh() counts
// with the same arguments, so a change here has to be made there too, or the count will not match
// the candidates.
std::vector<Track> SlotRow::pool() const
{
    const ClockSlot slot = m_binding.read();
    return m_library.pools().pool(slot.type, slot.subcategoryID ? slot.subcategoryID : slot.categoryID);
}

// Works on a fresh read, not on what the controls show, so only the fields that `change` touches
// differ from what the editor holds. The refresh at the end reads again and brings the dependent
// parts up to date, such as the track count, the next firing time and which lines are visible.
void SlotRow::edit(const std::function<void(ClockSlot&)>& change)
{
    ClockSlot slot = m_binding.read();
    change(slot);
    m_binding.write(slot);
    refresh();
}

// Fills the controls from a single read of the slot. It can run inside edit() without a loop: the
// handlers of the boxes and switches hang on activated and clicked, which setting a value from
// code does not raise, and the blockers silence their other signals.
void SlotRow::refresh()
{
    const ClockSlot slot = m_binding.read();
    const SkinPalette& skin = Rack::current();
    {
        const QSignalBlocker blockKind(m_kind);
        const QSignalBlocker blockType(m_type);
        m_kind->setCurrentIndex(ScreenParts::indexOfData(m_kind, int(slot.kind)));
        m_type->setCurrentIndex(slot.type ? ScreenParts::indexOfData(m_type, int(*slot.type)) : 0);
    }
    m_categories->show(slot.categoryID, slot.subcategoryID);
    m_count->setText(
        QStringLiteral("%1 tracks")
            .arg(m_library.pools()
                     .poolView(slot.type, slot.subcategoryID ? slot.subcategoryID : slot.categoryID)
                     .size()));

    // A single item shows its track line and a block its end line, never both.
    const bool item = slot.kind == SlotKind::item;
    m_trackLine->setVisible(item);
    m_blockLine->setVisible(!item);
    m_track->setSelection(slot.trackID);
    // The note lies inside m_trackLine, so it stays hidden for a block even if the slot still has
    // a fixed track.
    m_fixedNote->setVisible(slot.trackID.has_value());

    {
        const QSignalBlocker block(m_hard);
        m_hard->setChecked(slot.hardStart.has_value());
    }
    m_hardStart->setVisible(slot.hardStart.has_value());
    m_nextFire->setVisible(slot.hardStart.has_value());
    if (slot.hardStart) {
        m_hardStart->setSeconds(*slot.hardStart);
        // m_clockID is 0 until setClockID() is called, and that call does not refresh the row.
        // When no firing time is found the text still comes from nextFireText(), and the ink turns
        // from green to amber.
        const std::optional<Date> fire =
            SchedulingRules::nextFireDate(m_clockID, m_clocks.schedule(), *slot.hardStart, now());
        const QString text = SchedulingRules::nextFireText(fire, now());
        // Set before showNextFire(), which takes the text from the tooltip.
        m_nextFire->setToolTip(text);
        showNextFire();
        ScreenParts::setInk(m_nextFire, fire ? skin.green : skin.amber);
    }
    m_entryFields->show(slot.transition, slot.stay, slot.overlapSeconds);

    m_until->setSeconds(slot.untilSeconds);
    const QSignalBlocker block(m_fit);
    m_fit->setChecked(slot.fitBeforeHard);
}

// Starts from the whole text, not from the label's own: that may already be shortened and could
// not grow back when the label gets wider.
void SlotRow::showNextFire()
{
    // The tooltip holds the whole text; the label shows what its width allows.
    const QString text = m_nextFire->toolTip();
    m_nextFire->setText(m_nextFire->fontMetrics().elidedText(text, Qt::ElideRight, m_nextFire->width()));
}

void SlotRow::paintEvent(QPaintEvent*)
{
    // A hairline under each row keeps the rows of a long clock apart.
    QPainter p(this);
    // In a row 80 high this fills the strip from 79 to 80, inside the column's bottom margin of 4,
    // so no control covers it.
    p.fillRect(QRectF(0, height() - 1, width(), 1), Rack::current().hairline);
}

// The resize of the label is only observed and still reaches it, while presses and moves on the
// grip are used up here.
bool SlotRow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_nextFire && event->type() == QEvent::Resize)
        showNextFire();
    if (watched == m_grip) {
        if (event->type() == QEvent::MouseButtonPress) {
            m_pressAt = static_cast<QMouseEvent*>(event)->position().toPoint();
            return true;
        }
        if (event->type() == QEvent::MouseMove) {
            const auto* move = static_cast<QMouseEvent*>(event);
            // The distance is counted as across plus down from the press. With a drag distance of
            // 10, a move of 6 across and 5 down makes 11 and starts the drag; 4 and 5 make 9 and
            // do not, so a slightly shaky click moves nothing.
            if ((move->buttons() & Qt::LeftButton) &&
                (move->position().toPoint() - m_pressAt).manhattanLength() >=
                    QApplication::startDragDistance())
                startDrag();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SlotRow::startDrag()
{
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    // The target gets the slot id in text form and has to find the slot by it; the slot's contents
    // are not sent.
    data->setData(mimeType(), m_slotID.toByteArray());
    drag->setMimeData(data);
    drag->setPixmap(grab().scaledToWidth(std::min(width(), 420), Qt::SmoothTransformation));
    // exec() returns when the drag has ended. Nothing here uses the row after it, and that should
    // stay so, since a drop may lead the editor to rebuild its rows.
    drag->exec(Qt::MoveAction);
}

} // namespace quorvane
