#pragma once

#include "carts/PreviewPlayer.h"
#include "core/Models.h"
#include "ui/screens/StationStores.h"
#include "ui/screens/studio/TakeActions.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quorvane {

class LoadToCartMenu;
class MonitorButton;
class Pickers;
class ProductionSection;
class VUMeter;

/// The station ID recorder of the STUDIO tab: the input meter, the record key and the
/// monitor, the production settings, and for a finished take its preview, name, type and
/// filing in the library ("Station IDs") or on a pad. It keeps only its view state; what
/// a filing does once the finisher answers works on the stores, so it completes even when
/// the panel is gone by then.
class RecorderPanel : public QWidget {
    Q_OBJECT
public:
    RecorderPanel(const StationStores& stores, Pickers& pickers, QWidget* parent = nullptr);
    ~RecorderPanel() override;

    /// "peak %.0f dB" above 0.05, else the no-signal hint.
    static QString peakText(float peakHold);

    QPushButton* recordButton() const { return m_record; }
    MonitorButton* monitorButton() const { return m_monitor; }
    ProductionSection* production() const { return m_production; }
    QWidget* saveRow() const { return m_saveRow; }
    QPushButton* previewButton() const { return m_previewKey; }
    QPushButton* stopButton() const { return m_stopKey; }
    QLineEdit* nameField() const { return m_name; }
    QComboBox* typeChoice() const { return m_type; }
    QCheckBox* fxSwitch() const { return m_useFX; }
    QPushButton* saveButton() const { return m_save; }
    LoadToCartMenu* loadMenu() const { return m_load; }
    QPushButton* discardButton() const { return m_discard; }
    QLabel* statusLine() const { return m_status; }
    QLabel* peakLabel() const { return m_peak; }
    QLabel* elapsedLabel() const { return m_elapsed; }
    PreviewPlayer& preview() { return m_preview; }

    void playPreview();
    void saveToLibrary();
    void loadOntoCart(int slot);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* buildMeter();
    QWidget* buildTransport();
    QWidget* buildSaveRow();
    void leave();
    void refresh();
    void refreshMeter();
    TrackType chosenType() const;

    StationStores m_stores;
    TakeActions m_actions;
    PreviewPlayer m_preview;
    bool m_meterOn = false;

    QLabel* m_input = nullptr;
    VUMeter* m_meter = nullptr;
    QLabel* m_peak = nullptr;
    QLabel* m_elapsed = nullptr;
    QPushButton* m_record = nullptr;
    MonitorButton* m_monitor = nullptr;
    ProductionSection* m_production = nullptr;
    QWidget* m_saveRow = nullptr;
    QPushButton* m_previewKey = nullptr;
    QPushButton* m_stopKey = nullptr;
    QLineEdit* m_name = nullptr;
    QComboBox* m_type = nullptr;
    QCheckBox* m_useFX = nullptr;
    QPushButton* m_save = nullptr;
    LoadToCartMenu* m_load = nullptr;
    QPushButton* m_discard = nullptr;
    QLabel* m_status = nullptr;
};

} // namespace quorvane
