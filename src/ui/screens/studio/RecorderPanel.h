#pragma once

#include "core/Models.h"
#include "ui/screens/studio/TakePanel.h"

class QComboBox;

namespace quorvane {

class MonitorButton;
class Pickers;
class ProductionSection;
class VUMeter;

/// The station ID recorder of the STUDIO tab: the input meter, the record key and the
/// monitor, the production settings, and for a finished take its preview, name, type and
/// filing in the library ("Station IDs") or on a pad. It keeps only its view state; what
/// a filing does once the finisher answers works on the stores, so it completes even when
/// the panel is gone by then.
class RecorderPanel : public TakePanel {
    Q_OBJECT
public:
    RecorderPanel(const StationStores& stores, Pickers& pickers, QWidget* parent = nullptr);
    ~RecorderPanel() override;

    /// "peak %.0f dB" above 0.05, else the no-signal hint.
    static QString peakText(float peakHold);

    /// Stops the preview playing, then plays the take's final file.
    void playPreview() override;
    void saveToLibrary();

protected:
    std::optional<StationIDProduction> takeProduction() const override;

private:
    QWidget* buildMeter();
    QWidget* buildTransport();
    QWidget* buildSaveRow();
    void refresh();
    void refreshMeter();
    TrackType chosenType() const;

    QLabel* m_input = nullptr;
    VUMeter* m_meter = nullptr;
    QLabel* m_peak = nullptr;
    QLabel* m_elapsed = nullptr;
    QPushButton* m_record = nullptr;
    MonitorButton* m_monitor = nullptr;
    ProductionSection* m_production = nullptr;
    QWidget* m_saveRow = nullptr;
    QComboBox* m_type = nullptr;
    QPushButton* m_save = nullptr;
};

} // namespace quorvane
