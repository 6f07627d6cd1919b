/*
 * Builds one editable row for a timer and keeps its controls in step with the store. Changes go
 * out through edit(), which finds the timer by id in a copy of the store's list, alters it and
 * hands the whole list back. Values come in through follow(), which sets the pickers, the interval
 * box and the switch with their signals blocked, so that showing a value does not write it. The
 * minutes text is the exception: the constructor fills it once, and from then on it is only read,
 * by applyMinutes().
 */
#include "ui/screens/carts/CartTimerRow.h"

#include "carts/CartBank.h"
#include "carts/CartTimerStore.h"
#include "ui/screens/scheduling/ScreenParts.h"
#include "ui/screens/studio/StudioLabels.h"
#include "ui/toolkit/DAWButton.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackFonts.h"
#include "ui/toolkit/RackTheme.h"
#include "ui/toolkit/RackToggleStyle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvane {

namespace {

constexpr int kMaxInterval = 720;

/// A run of ASCII digits as a number; nothing for any other numeral or an overflowing run.
std::optional<int> asciiNumber(QStringView run)
{
    // The caller finds its runs with QChar::isNumber(), which also accepts fractions and digits of
    // other scripts, so the characters are checked here first. A run of plain digits can then fail
    // toInt() only by overflowing.
    for (const QChar c : run) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const int value = run.toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

QString minutesText(const std::vector<int>& minutes)
{
    QStringList parts;
    for (const int m : minutes)
        parts.append(QString::number(m));
    return parts.join(QStringLiteral(", "));
}

QComboBox* hourPicker(const char* format)
{
    auto* picker = new QComboBox;
    // Item index and hour are the same number. setHour() and the handlers that store the index as
    // the hour both depend on this order.
    for (int hour = 0; hour < 24; ++hour)
        picker->addItem(QString::asprintf(format, hour));
    picker->setFixedWidth(90);
    return picker;
}

void setHour(QComboBox* picker, int hour)
{
    // Without the blocker, currentIndexChanged would send the shown hour back to the store as an
    // edit. An hour outside 0 to 23 selects no item, and the stored value stays as it is.
    const QSignalBlocker quiet(picker);
    picker->setCurrentIndex(hour >= 0 && hour < 24 ? hour : -1);
}

} // namespace

std::optional<std::vector<int>> applyMinutes(const QString& text, const std::vector<int>& stored)
{
    std::vector<int> minutes;
    qsizetype start = -1;
    // The loop goes one step past the last character, so a number that ends the text is closed
    // like any other. `start` is -1 between runs. For "30, 5 75 5" the runs give 30, 5 and 5, with
    // 75 dropped as out of range, and the result is 5, 30.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool number = i < text.size() && text.at(i).isNumber();
        if (number && start < 0)
            start = i;
        if (number || start < 0)
            continue;
        const auto value = asciiNumber(QStringView(text).mid(start, i - start));
        if (value && *value >= 0 && *value <= 59)
            minutes.push_back(*value);
        start = -1;
    }
    // std::unique removes only neighbouring repeats, so the list has to be sorted first.
    std::sort(minutes.begin(), minutes.end());
    minutes.erase(std::unique(minutes.begin(), minutes.end()), minutes.end());
    // A field that is cleared or holds no usable number keeps the last stored minutes. Because the
    // list is already sorted, "30 0" equals a stored 0, 30 and counts as no change.
    if (minutes.empty() || minutes == stored)
        return std::nullopt;
    return minutes;
}

CartTimerRow::CartTimerRow(CartTimerStore& store, CartBank& bank, const CartTimer& timer,
                           std::function<void()> onDelete, QWidget* parent)
    : QWidget(parent), m_store(store), m_bank(bank), m_timer(timer), m_onDelete(std::move(onDelete))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(8);
    column->addWidget(buildHeaderLine());
    column->addWidget(buildRuleLine());
    column->addWidget(buildHoursLine());
    m_status = StudioLabels::text(QString(), RackFonts::label(10, QFont::DemiBold), Rack::current().amber);
    m_status->setObjectName(QStringLiteral("statusLabel"));
    column->addWidget(m_status);
    // follow() writes to controls on all three lines and to m_status, so it can run only once they
    // all exist.
    follow(timer);
    // The field is filled as the row comes on screen; a list this screen stored reads back
    // as itself, so nothing is written then.
    m_minutes->setText(minutesText(timer.minutes));
}

QWidget* CartTimerRow::buildHeaderLine()
{
    const SkinPalette& skin = Rack::current();
    auto* line = new QWidget;
    auto* items = StudioLabels::row(line, 8);
    m_enable = new DAWButton(QStringLiteral("ON"), true, skin.amber, 44);
    m_enable->setObjectName(QStringLiteral("enableKey"));
    // Flips the flag found in the store's list, not this row's copy or the key's own state.
    connect(m_enable, &QAbstractButton::clicked, this,
            [this] { edit([](CartTimer& t) { t.enabled = !t.enabled; }); });
    items->addWidget(m_enable);
    m_pad = StudioLabels::text(QString(), RackFonts::label(11, QFont::Black), skin.cyan);
    m_pad->setObjectName(QStringLiteral("padLabel"));
    items->addWidget(m_pad);
    m_name = StudioLabels::text(QString(), RackFonts::system(12, QFont::Normal), skin.textPrimary);
    m_name->setObjectName(QStringLiteral("nameLabel"));
    // The Ignored policy drops the label's width hint, so a long name is cut off in the space left
    // over and does not widen the row.
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    items->addWidget(m_name, 1);
    m_test = StudioLabels::key(QStringLiteral("Test"), skin.green, false);
    m_test->setObjectName(QStringLiteral("testButton"));
    m_test->setAutoDefault(false);
    m_test->setToolTip(QStringLiteral("Fire the pad now"));
    // The slot is read at the click, so Test fires the pad that follow() last showed. The timer's
    // ON or OFF state plays no part here.
    connect(m_test, &QPushButton::clicked, this, [this] { m_bank.trigger(m_timer.slot); });
    items->addWidget(m_test);
    m_delete = StudioLabels::key(QString(), skin.red, false);
    m_delete->setObjectName(QStringLiteral("deleteButton"));
    m_delete->setAutoDefault(false);
    m_delete->setIcon(ScreenParts::glyph(RackGlyph::Kind::trash, skin.red, 14));
    m_delete->setIconSize(QSize(14, 14));
    m_delete->setAccessibleName(QStringLiteral("Delete"));
    m_delete->setToolTip(QStringLiteral("Delete this timer"));
    // The row does not remove itself or its timer; that is left to the owner's callback, which may
    // be empty.
    connect(m_delete, &QPushButton::clicked, this, [this] {
        if (m_onDelete)
            m_onDelete();
    });
    items->addWidget(m_delete);
    return line;
}

QWidget* CartTimerRow::buildRuleLine()
{
    const SkinPalette& skin = Rack::current();
    auto* line = new QWidget;
    auto* items = StudioLabels::row(line, 8);
    m_mode = new QComboBox;
    m_mode->setObjectName(QStringLiteral("modePicker"));
    m_mode->addItem(QStringLiteral("At minutes past each hour"));
    m_mode->addItem(QStringLiteral("Every N minutes"));
    m_mode->setFixedWidth(220);
    RackTheme::rackTinted(m_mode, skin.amber);
    // Connected after the items are added: the first addItem() moves the index from -1 to 0, which
    // would otherwise count as an edit. Index 0 is minutes and 1 is every, the same mapping that
    // follow() uses.
    connect(m_mode, &QComboBox::currentIndexChanged, this, [this](int index) {
        const auto mode = index == 1 ? CartTimer::Mode::every : CartTimer::Mode::minutes;
        edit([mode](CartTimer& t) { t.mode = mode; });
    });
    items->addWidget(m_mode);

    m_minutes = new QLineEdit;
    m_minutes->setObjectName(QStringLiteral("minutesField"));
    m_minutes->setFixedWidth(160);
    m_minutes->setPlaceholderText(QStringLiteral("e.g. 0, 15, 30, 45"));
    connect(m_minutes, &QLineEdit::textChanged, this, &CartTimerRow::applyMinutesText);
    // Return applies the same text again. That has an effect when the stored minutes were changed
    // elsewhere after the text was typed, since the field does not follow the store.
    connect(m_minutes, &QLineEdit::returnPressed, this, &CartTimerRow::applyMinutesText);
    items->addWidget(m_minutes);
    m_minutesPast = StudioLabels::text(QStringLiteral("minutes past"), RackFonts::system(12, QFont::Normal),
                                       skin.textDim);
    items->addWidget(m_minutesPast);

    m_interval = new QSpinBox;
    m_interval->setObjectName(QStringLiteral("intervalBox"));
    // The new minimum lifts the box's initial 0 to 1 and emits valueChanged, so the range is set
    // before the handler is connected.
    m_interval->setRange(1, kMaxInterval);
    m_interval->setSingleStep(1);
    m_interval->setPrefix(QStringLiteral("every "));
    m_interval->setSuffix(QStringLiteral(" min"));
    m_interval->setMinimumWidth(130);
    RackTheme::rackTinted(m_interval, skin.amber);
    connect(m_interval, &QSpinBox::valueChanged, this,
            [this](int minutes) { edit([minutes](CartTimer& t) { t.interval = minutes; }); });
    items->addWidget(m_interval);
    items->addStretch(1);
    return line;
}

QWidget* CartTimerRow::buildHoursLine()
{
    const SkinPalette& skin = Rack::current();
    auto* line = new QWidget;
    auto* items = StudioLabels::row(line, 8);
    items->addWidget(
        StudioLabels::text(QStringLiteral("Hours"), RackFonts::system(12, QFont::Normal), skin.textDim));
    m_from = hourPicker("%02d:00");
    m_from->setObjectName(QStringLiteral("fromHourPicker"));
    // As with the mode picker, the connection follows the filling, so adding the hours does not
    // store hour 0.
    connect(m_from, &QComboBox::currentIndexChanged, this,
            [this](int hour) { edit([hour](CartTimer& t) { t.fromHour = hour; }); });
    items->addWidget(m_from);
    items->addWidget(
        StudioLabels::text(QStringLiteral("to"), RackFonts::system(12, QFont::Normal), skin.textDim));
    m_to = hourPicker("%02d:59");
    m_to->setObjectName(QStringLiteral("toHourPicker"));
    connect(m_to, &QComboBox::currentIndexChanged, this,
            [this](int hour) { edit([hour](CartTimer& t) { t.toHour = hour; }); });
    items->addWidget(m_to);
    m_autoOnly = new QCheckBox(QStringLiteral("Only in AUTO"));
    m_autoOnly->setObjectName(QStringLiteral("autoOnlySwitch"));
    RackToggleStyle::apply(m_autoOnly, skin.green);
    connect(m_autoOnly, &QCheckBox::toggled, this,
            [this](bool on) { edit([on](CartTimer& t) { t.onlyInAuto = on; }); });
    items->addWidget(m_autoOnly);
    items->addStretch(1);
    return line;
}

void CartTimerRow::follow(const CartTimer& timer)
{
    const SkinPalette& skin = Rack::current();
    // The copy is replaced even when nothing in the timer changed, because the pad's name and the
    // status below can change on their own.
    m_timer = timer;
    m_enable->setText(timer.enabled ? QStringLiteral("ON") : QStringLiteral("OFF"));
    m_enable->setOn(timer.enabled);
    m_pad->setText(QStringLiteral("PAD ") + QString::number(timer.slot + 1));
    // A slot from an edited file outside the wall names the nearest pad.
    const QString name = m_bank.cart(std::clamp(timer.slot, 0, CartBank::kPadCount - 1)).name;
    m_name->setText(name.isEmpty() ? QStringLiteral("(empty pad)") : name);

    // Only the controls of the timer's mode are shown. The other mode's value stays in the timer
    // and is there again after switching back.
    const bool byMinutes = timer.mode == CartTimer::Mode::minutes;
    {
        const QSignalBlocker quiet(m_mode);
        m_mode->setCurrentIndex(byMinutes ? 0 : 1);
    }
    m_minutes->setVisible(byMinutes);
    m_minutesPast->setVisible(byMinutes);
    m_interval->setVisible(!byMinutes);
    {
        // setValue() limits the number to 1 through kMaxInterval. An interval of 1000 shows as
        // 720, and with the signal blocked the stored 1000 is not overwritten.
        const QSignalBlocker quiet(m_interval);
        m_interval->setValue(timer.interval);
    }
    setHour(m_from, timer.fromHour);
    setHour(m_to, timer.toHour);
    {
        const QSignalBlocker quiet(m_autoOnly);
        m_autoOnly->setChecked(timer.onlyInAuto);
    }

    const CartTimerStore::Status status = m_store.describe(timer);
    if (m_status->text() != status.text)
        m_status->setText(status.text);
    StudioLabels::setInk(m_status, status.ok ? skin.green : skin.amber);
}

void CartTimerRow::edit(const std::function<void(CartTimer&)>& change)
{
    // Works on the store's present list, not on m_timer, so changes made elsewhere to other timers
    // or other fields are kept.
    std::vector<CartTimer> timers = m_store.timers();
    const auto it =
        std::find_if(timers.begin(), timers.end(), [this](const CartTimer& t) { return t.id == m_timer.id; });
    if (it == timers.end())
        return;
    const CartTimer before = *it;
    change(*it);
    // Stops edits that change nothing. Filling the minutes field in the constructor relies on
    // this, as does typing a text that names the minutes already stored.
    if (*it == before)
        return;
    // No control is set here; the row shows the new value when follow() is next called with it.
    m_store.setTimers(timers);
}

void CartTimerRow::applyMinutesText()
{
    const QString text = m_minutes->text();
    // Runs on each change of the text, so typing "15" stores minute 1 and then minute 15. When
    // applyMinutes() returns nothing the timer is left alone, and edit() then skips the store.
    edit([&text](CartTimer& t) {
        if (const auto minutes = applyMinutes(text, t.minutes))
            t.minutes = *minutes;
    });
}

void CartTimerRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = Rack::current().steel0;
    // At 40 percent opacity, what lies behind the row shows through.
    fill.setAlphaF(0.4);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 6, 6);
    p.fillPath(shape, fill);
}

} // namespace quorvane
