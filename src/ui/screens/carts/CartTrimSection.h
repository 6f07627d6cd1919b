#pragma once

#include "ui/screens/carts/CartRecorderState.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace quorvane {

class CuePlayer;

/// The cart recorder's trim section, shown once a take is processed: the span the pad will
/// keep, the Start and End sliders with their readouts, Audition, Stop, Auto-trim, the pad's
/// name, and the private audition's status. The sliders and the name write the recorder's
/// state; Audition and Auto-trim are asked of the sheet, which runs them on its worker. Main
/// thread.
class CartTrimSection : public QWidget {
    Q_OBJECT
public:
    CartTrimSection(CartRecorderState& state, CuePlayer& cuePlayer, QWidget* parent = nullptr);

    /// Shows the state and the audition's status; true when the status took a new text,
    /// which may need more lines than the sheet has room for.
    bool refresh();

Q_SIGNALS:
    void auditionAsked();
    void autoTrimAsked();

private:
    QSlider* trimSlider(double CartRecorderState::*field, bool start);

    CartRecorderState& m_state;
    CuePlayer& m_cuePlayer;
    QLabel* m_header = nullptr;
    QSlider* m_start = nullptr;
    QSlider* m_end = nullptr;
    QLabel* m_startText = nullptr;
    QLabel* m_endText = nullptr;
    QPushButton* m_audition = nullptr;
    QPushButton* m_autoTrim = nullptr;
    QLineEdit* m_name = nullptr;
    QLabel* m_cueStatus = nullptr;
};

} // namespace quorvane
