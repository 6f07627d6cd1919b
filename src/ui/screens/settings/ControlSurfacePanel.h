#pragma once

#include "ui/toolkit/RackPanel.h"

#include <QPointer>

#include <utility>

class QLabel;
class QPushButton;

namespace quorvane {

class ControlMappingSheet;
class ControlSurface;
class DAWButton;

/// The control surface's summary on the settings screen: the KEYS and MIDI master switches,
/// the connected MIDI controllers, how many keys and MIDI controls are bound, and the key
/// that opens the mapping sheet. Everything follows the control surface as it changes; the
/// panel's only state of its own is whether the sheet is shown. Main thread.
class ControlSurfacePanel : public RackPanel {
    Q_OBJECT
public:
    explicit ControlSurfacePanel(ControlSurface& surface, QWidget* parent = nullptr);

    /// The device line's text and colour for these MIDI sources.
    static std::pair<QString, QColor> deviceLine(const QStringList& devices);
    /// The counts line for `keys` key and `midi` MIDI bindings; `appName` is the program's.
    static QString countsText(size_t keys, size_t midi, const QString& appName);

    /// The mapping sheet while it is shown, else null.
    ControlMappingSheet* mappingSheet() const;

    /// Opens the mapping sheet; nothing when it is open already.
    void showMapping();

private:
    void followMap();
    void followDevices();

    ControlSurface& m_surface;
    DAWButton* m_keys = nullptr;
    DAWButton* m_midi = nullptr;
    QPushButton* m_map = nullptr;
    QLabel* m_devices = nullptr;
    QLabel* m_counts = nullptr;
    QPointer<ControlMappingSheet> m_sheet;
};

} // namespace quorvane
