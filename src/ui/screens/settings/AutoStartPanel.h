#pragma once

#include "ui/toolkit/RackPanel.h"

#include <QSet>

#include <vector>

class QCheckBox;
class QLabel;
class QTimeEdit;

namespace quorvane {

class AutoStart;
class DAWButton;
class StreamingHub;

/// The weekdays after a tap on the key of weekday `day` (Sunday 1 … Saturday 7), where the
/// empty set means every day: the day flips, and all seven become the empty set again.
QSet<int> toggledWeekday(const QSet<int>& days, int day);

/// The station alarm's settings: its switch, its time, its weekdays and whether it also
/// connects the first stream server, with "Start Now" and when it last started. Everything
/// follows the alarm and the streaming hub as they change. Main thread.
class AutoStartPanel : public RackPanel {
    Q_OBJECT
public:
    AutoStartPanel(AutoStart& alarm, StreamingHub& hub, QWidget* parent = nullptr);

private:
    void follow();

    AutoStart& m_alarm;
    StreamingHub& m_hub;
    DAWButton* m_onOff = nullptr;
    QTimeEdit* m_time = nullptr;
    std::vector<std::pair<int, DAWButton*>> m_days;
    QCheckBox* m_stream = nullptr;
    QLabel* m_lastStarted = nullptr;
    QLabel* m_explanation = nullptr;
};

} // namespace quorvane
