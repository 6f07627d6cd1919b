#pragma once

#include "control/ControlAction.h"
#include "control/ControlSurface.h"

#include <QWidget>

class QLabel;

namespace quorvane {

class MappingClearButton;
class MappingTag;

/// One action's line on the mapping sheet: its name, its key slot (a plain "—" for a fader,
/// which takes no key) and its MIDI slot. A tap on a slot makes it the control surface's one
/// learning target; its clear button removes that binding. The row shows the surface's
/// state when refresh() is called and keeps none of its own.
class MappingRow : public QWidget {
    Q_OBJECT
public:
    MappingRow(ControlSurface& surface, const ControlAction& action, QWidget* parent = nullptr);

    /// Shows the bindings and the learning target of the surface as they are now.
    void refresh();

    const ControlAction& action() const { return m_action; }
    /// Null on a fader row.

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ControlSurface& m_surface;
    ControlAction m_action;
    MappingTag* m_keyTag = nullptr;
    MappingClearButton* m_keyClear = nullptr;
    MappingTag* m_midiTag = nullptr;
    MappingClearButton* m_midiClear = nullptr;
};

} // namespace quorvane
