#pragma once

#include "ui/screens/StationStores.h"

#include <QWidget>

#include <memory>

namespace quorvane {

class FXPanel;
class Pickers;
class RecorderPanel;
class VoiceTrackPanel;

/// The STUDIO tab: the station ID recorder and the voice track recorder side by side in
/// the top 40 % of the height, each half of the width, and the voice effects panel across
/// the rest. Every rack control inside is drawn 1.2 times its usual size.
class StudioScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr double kRackScale = 1.2;

    /// `pickers` answers the file choosers; the platform's dialogs when none is given.
    explicit StudioScreen(const StationStores& stores, QWidget* parent = nullptr, Pickers* pickers = nullptr);
    ~StudioScreen() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::unique_ptr<Pickers> m_ownPickers;
    RecorderPanel* m_recorder;
    VoiceTrackPanel* m_voiceTrack;
    FXPanel* m_effects;
};

} // namespace quorvane
