#pragma once

#include "carts/CartTimer.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace quorvane {

class CartBank;
class CartTimerStore;
class DAWButton;

/// The minutes past the hour that the text of a minutes field names: its runs of number
/// characters, whatever separates them, each read as a decimal integer (a numeral of another
/// script or one too large for an integer is skipped), those from 0 to 59, without repeats,
/// ascending. Nothing when the text names none of them or names exactly `stored`: then the
/// stored list stays as it is.
std::optional<std::vector<int>> applyMinutes(const QString& text, const std::vector<int>& stored);

/// One auto-fire timer of the timers sheet, edited in place: every control writes its field
/// of the timer in the store's list at once. The row is kept for as long as its timer is
/// listed and is brought up to date by follow(), never rebuilt, so the field being typed in
/// keeps the focus and the cursor. The minutes field keeps what the operator typed; the
/// stored minutes follow it through applyMinutes().
class CartTimerRow : public QWidget {
    Q_OBJECT
public:
    CartTimerRow(CartTimerStore& store, CartBank& bank, const CartTimer& timer,
                 std::function<void()> onDelete, QWidget* parent = nullptr);

    QUuid id() const { return m_timer.id; }
    const CartTimer& timer() const { return m_timer; }
    /// Shows the timer as the store now holds it, with its status worked out again.
    void follow(const CartTimer& timer);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* buildHeaderLine();
    QWidget* buildRuleLine();
    QWidget* buildHoursLine();
    /// Changes the stored timer of this row's id; nothing when it is gone from the list.
    void edit(const std::function<void(CartTimer&)>& change);
    void applyMinutesText();

    CartTimerStore& m_store;
    CartBank& m_bank;
    CartTimer m_timer;
    std::function<void()> m_onDelete;

    DAWButton* m_enable = nullptr;
    QLabel* m_pad = nullptr;
    QLabel* m_name = nullptr;
    QPushButton* m_test = nullptr;
    QPushButton* m_delete = nullptr;
    QComboBox* m_mode = nullptr;
    QLineEdit* m_minutes = nullptr;
    QLabel* m_minutesPast = nullptr;
    QSpinBox* m_interval = nullptr;
    QComboBox* m_from = nullptr;
    QComboBox* m_to = nullptr;
    QCheckBox* m_autoOnly = nullptr;
    QLabel* m_status = nullptr;
};

} // namespace quorvane
