/*
 * Shows the station alarm's settings and passes each edit straight to the AutoStart object. Data
 * runs in a circle: a control calls a setter on the alarm, the alarm's changed signal calls
 * follow(), and follow() writes the alarm's state back into the controls. The streaming hub's
 * configChanged enters at the same point, because the stream option names the first server. To
 * keep the circle from running on, follow() silences the controls whose signals would write to the
 * alarm again.
 */
#include "ui/screens/settings/AutoStartPanel.h"

#include "core/Clock.h"
#include "streaming/AutoStart.h"
#include "streaming/StreamingHub.h"
#include "ui/screens/settings/SettingsText.h"
#include "ui/toolkit/DAWButton.h"
#include "ui/toolkit/Rack.h"
#include "ui/toolkit/RackButtonStyle.h"
#include "ui/toolkit/RackToggleStyle.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace quorvane {

namespace {
// Monday first, with the calendar's numbers (Sunday 1 … Saturday 7).
const std::pair<int, const char*> kDayLetters[] = {{2, "MON"}, {3, "TUE"}, {4, "WED"}, {5, "THU"},
                                                   {6, "FRI"}, {7, "SAT"}, {1, "SUN"}};
} // namespace

// The empty set is spelled out as all seven days before the flip; otherwise a tap on Tuesday (3)
// would leave Tuesday alone instead of taking it out. So {} with 3 gives {1, 2, 4, 5, 6, 7}, and 3
// again fills the week and returns to {}. Taking the last day out also ends at {}, which means
// every day.
QSet<int> toggledWeekday(const QSet<int>& days, int day)
{
    QSet<int> result = days.isEmpty() ? QSet<int>{1, 2, 3, 4, 5, 6, 7} : days;
    if (result.contains(day))
        result.remove(day);
    else
        result.insert(day);
    if (result.size() == 7)
        result.clear();
    return result;
}

// Both `alarm` and `hub` are kept by reference and must outlive the panel.
AutoStartPanel::AutoStartPanel(AutoStart& alarm, StreamingHub& hub, QWidget* parent)
    : RackPanel(QStringLiteral("Auto Start"), Rack::current().amber, true, 10, parent), m_alarm(alarm),
      m_hub(hub)
{
    setObjectName(QStringLiteral("autoStartPanel"));
    const SkinPalette& skin = Rack::current();
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* first = new QHBoxLayout;
    first->setSpacing(10);
    m_onOff = new DAWButton(QStringLiteral("OFF"), false, skin.amber, 54, content);
    m_onOff->setObjectName(QStringLiteral("alarmKey"));
    auto* startAt = new QLabel(QStringLiteral("Start the station at"), content);
    setTextColor(startAt, skin.textPrimary);
    m_time = new QTimeEdit(content);
    m_time->setObjectName(QStringLiteral("alarmTime"));
    startAt->setBuddy(m_time);
    // Hours and minutes in the locale's short form.
    QString format = QLocale().timeFormat(QLocale::ShortFormat);
    // Turns a form such as HH:mm:ss into HH:mm, since the alarm is kept in whole minutes.
    format.remove(QStringLiteral(":ss")).remove(QStringLiteral(".ss"));
    m_time->setDisplayFormat(format);
    m_time->setFixedWidth(90);
    first->addWidget(m_onOff);
    first->addWidget(startAt);
    first->addWidget(m_time);
    first->addStretch(1);
    column->addLayout(first);

    auto* days = new QHBoxLayout;
    days->setSpacing(4);
    for (const auto& [number, letters] : kDayLetters) {
        auto* key = new DAWButton(QString::fromLatin1(letters), true, skin.cyan, 40, content);
        key->setObjectName(QString::fromLatin1(letters));
        // A plain copy, because a lambda cannot capture a structured binding in C++17.
        const int day = number;
        // The weekdays are read at the click, not when the panel is built, so each tap starts from
        // the alarm's present set.
        connect(key, &DAWButton::clicked, this,
                [this, day] { m_alarm.setWeekdays(toggledWeekday(m_alarm.weekdays(), day)); });
        days->addWidget(key);
        m_days.emplace_back(number, key);
    }
    days->addStretch(1);
    column->addLayout(days);

    m_stream = new QCheckBox(content);
    m_stream->setObjectName(QStringLiteral("alsoStream"));
    RackToggleStyle::apply(m_stream, skin.green);
    column->addWidget(m_stream);

    auto* last = new QHBoxLayout;
    auto* startNow = new QPushButton(QStringLiteral("Start Now"), content);
    startNow->setObjectName(QStringLiteral("startNow"));
    startNow->setToolTip(QStringLiteral("Do exactly what the alarm does, right now"));
    RackButtonStyle::apply(startNow, skin.amber, false);
    m_lastStarted = settingsCaption(QString(), content);
    m_lastStarted->setWordWrap(false);
    m_lastStarted->setObjectName(QStringLiteral("lastStarted"));
    last->addWidget(startNow);
    last->addStretch(1);
    last->addWidget(m_lastStarted);
    column->addLayout(last);

    m_explanation = settingsCaption(QString(), content);
    m_explanation->setObjectName(QStringLiteral("alarmExplanation"));
    column->addWidget(m_explanation);
    column->addStretch(1);
    setContent(content);

    connect(m_onOff, &DAWButton::clicked, this, [this] { m_alarm.setEnabled(!m_alarm.enabled()); });
    // Minutes since midnight: 6:30 becomes 6 * 60 + 30 = 390, and the range is 0 to 1439.
    connect(m_time, &QTimeEdit::timeChanged, this,
            [this](QTime t) { m_alarm.setMinuteOfDay(t.hour() * 60 + t.minute()); });
    connect(m_stream, &QCheckBox::toggled, this, [this](bool on) { m_alarm.setAlsoStream(on); });
    connect(startNow, &QPushButton::clicked, this, [this] { m_alarm.fireNow(); });
    connect(&m_alarm, &AutoStart::changed, this, &AutoStartPanel::follow);
    connect(&m_hub, &StreamingHub::configChanged, this, &AutoStartPanel::follow);
    // Fills in all that was left blank above: the time, the lit keys, the checkbox text and both
    // captions.
    follow();
}

// Rereads everything from the alarm and the hub whichever of them changed, so it can be called at
// any time and as often as needed. It must not cause a write to the alarm.
void AutoStartPanel::follow()
{
    m_onOff->setOn(m_alarm.enabled());
    m_onOff->setText(m_alarm.enabled() ? QStringLiteral("ON") : QStringLiteral("OFF"));
    {
        // Without the blocker, setTime() would emit timeChanged and the handler would set the
        // alarm's minute from inside its own change signal. The braces end the silence right after
        // the call.
        const QSignalBlocker quiet(m_time);
        m_time->setTime(toDateTime(m_alarm.time()).time());
    }
    const QSet<int>& weekdays = m_alarm.weekdays();
    for (const auto& [number, key] : m_days)
        key->setOn(weekdays.isEmpty() || weekdays.contains(number));

    const auto& servers = m_hub.config().servers;
    {
        // Same reason as for the time: a change of the check mark would call setAlsoStream().
        const QSignalBlocker quiet(m_stream);
        m_stream->setChecked(m_alarm.alsoStream());
    }
    // The name is read only when a server exists, as front() on an empty list is undefined.
    m_stream->setText(servers.empty()
                          ? QStringLiteral("Also connect the first stream server (none added yet)")
                          : QStringLiteral("Also connect the stream “") + servers.front().name +
                                QStringLiteral("”"));
    // Only the access is taken away without a server; the check mark still shows the alarm's
    // setting, which is there again once a server is added.
    m_stream->setEnabled(!servers.empty());

    // Until the alarm has a last start the label stays hidden, and the empty optional is not
    // dereferenced.
    const std::optional<Date> last = m_alarm.lastFired();
    m_lastStarted->setVisible(last.has_value());
    if (last)
        m_lastStarted->setText(QStringLiteral("Last started ") +
                               QLocale().toString(toDateTime(*last).time(), QLocale::ShortFormat));
    m_explanation->setText(
        QStringLiteral("At ") + m_alarm.timeText() +
        QStringLiteral(" the Auto DJ switches on and starts playing; with the stream option on, the "
                       "first server in the Streaming list connects too. The app must be open "
                       "(keep the computer awake: turn off automatic suspend in the power "
                       "settings)."));
}

} // namespace quorvane
