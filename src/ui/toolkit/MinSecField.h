#pragma once

#include <QWidget>

namespace quorvane {

class CommitLineEdit;

/// A hard trigger's start, in seconds past the hour, as two boxes: "at [m] min [s] sec past
/// the hour". Each box takes a whole number from 0 to 59 (clamped); the total stays within
/// 0…3600. It shows what it is given and reports what the operator entered.
class MinSecField : public QWidget {
    Q_OBJECT
public:
    explicit MinSecField(QWidget* parent = nullptr);

    int seconds() const { return m_seconds; }
    void setSeconds(int seconds);

    CommitLineEdit* minutesBox() const { return m_minutes; }
    CommitLineEdit* secondsBox() const { return m_secondsBox; }

    /// The value after entering `value` in the minutes or the seconds box.
    static int withMinutes(int seconds, qint64 value);
    static int withSeconds(int seconds, qint64 value);

Q_SIGNALS:
    /// The operator entered a value (the same one again included).
    void secondsEdited(int seconds);

private:
    void commit(CommitLineEdit* box, int (*apply)(int, qint64));
    void show();

    int m_seconds = 0;
    CommitLineEdit* m_minutes;
    CommitLineEdit* m_secondsBox;
};

} // namespace quorvane
