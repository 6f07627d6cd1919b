#pragma once

#include <QWidget>

namespace quorvane {

class CommitLineEdit;

/// A time held as whole seconds, edited as hours, minutes and seconds boxes (hh:mm:ss of a
/// day) or, without hours, as minutes and seconds past the hour. Each box takes a whole
/// number, limited to its unit's range when it is committed (Return or leaving the box);
/// nothing carries into the next unit.
class TimeOfDayField : public QWidget {
    Q_OBJECT
public:
    enum class Box { hours, minutes, seconds };

    explicit TimeOfDayField(bool showHours, QWidget* parent = nullptr);

    int seconds() const { return m_seconds; }
    void setSeconds(int seconds);
    CommitLineEdit* box(Box which) const;

    /// The value after entering `value` in a box of a field holding `seconds`.
    static int entered(int seconds, Box box, qint64 value, bool showHours);

Q_SIGNALS:
    void secondsEdited(int seconds);

private:
    void commit(Box which);
    QString boxText(Box which) const;
    void show();

    bool m_showHours;
    int m_seconds = 0;
    CommitLineEdit* m_hours = nullptr;
    CommitLineEdit* m_minutes = nullptr;
    CommitLineEdit* m_secondsBox = nullptr;
};

} // namespace quorvane
