#pragma once

#include "ui/toolkit/RackPanel.h"

class QComboBox;
class QLabel;

namespace quorvane {

class HeadphoneOut;
class OutputChoice;
class PlayoutEngine;

/// The audio device that carries the station output: chosen from the listed devices,
/// looked for again after one is plugged in, with a line on how the microphone's MONITOR
/// switch behaves on it, and, for as long as it holds, that the station plays nowhere (no
/// sound server runs, or the device would not play it). Choosing goes through the engine,
/// which restarts the audio there, resumes the track and remembers the device. Main thread.
class OutputPanel : public RackPanel {
    Q_OBJECT
public:
    OutputPanel(const PlayoutEngine& engine, OutputChoice& choice, HeadphoneOut& headphones,
                QWidget* parent = nullptr);

    /// Lists the devices again and selects the engine's, else the default's, else the first.
    void refresh();
    /// Switches the station output to the device with this UID unless it is the one chosen.
    void choose(const QString& uid);
    /// The selected device's UID; empty for none.
    QString selected() const { return m_selected; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showSelection();
    void showMonitorLine();
    void showSilentLine();

    const PlayoutEngine& m_engine;
    OutputChoice& m_choice;
    HeadphoneOut& m_headphones;
    QString m_selected;
    QComboBox* m_picker = nullptr;
    QLabel* m_monitorLine = nullptr;
    QLabel* m_silentLine = nullptr;
};

} // namespace quorvane
