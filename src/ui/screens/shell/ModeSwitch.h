#pragma once

#include "playout/PlayoutEngine.h"
#include "ui/screens/shell/KeyTray.h"

#include <QAbstractButton>

namespace quorvane {

/// The MANUAL/AUTO switch: two cells in a tray, the one matching the mode shown lit, the
/// AUTO lamp breathing while AUTO is on. A click on either cell asks for its mode by
/// modeChosen(), also when that cell is already selected; the owner decides what happens.
class ModeSwitch : public KeyTray {
    Q_OBJECT
public:
    using Mode = PlayoutEngine::Mode;

    explicit ModeSwitch(Mode mode, QWidget* parent = nullptr);

    Mode mode() const { return m_mode; }
    void setMode(Mode mode);

Q_SIGNALS:
    void modeChosen(quorvane::PlayoutEngine::Mode mode);

private:
    void follow();

    Mode m_mode;
    QAbstractButton* m_cells[2] = {};
};

} // namespace quorvane
