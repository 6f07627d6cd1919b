#pragma once

#include "carts/PreviewPlayer.h"
#include "ui/screens/StationStores.h"
#include "ui/screens/studio/TakeActions.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quorvane {

class FXSlider;
class LoadToCartMenu;
class MonitorButton;
class VUMeter;

/// The voice track recorder of the STUDIO tab: the presenter picks a place in the coming
/// queue, records a link, hears it back, and puts it there (filed in the library as a
/// voice track, starting over the end of the song before it while that song ducks) or on a
/// pad. It keeps only its view state: the place, the name, the talk-over and the effects
/// switch.
class VoiceTrackPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPlaces = 10;

    explicit VoiceTrackPanel(const StationStores& stores, QWidget* parent = nullptr);
    ~VoiceTrackPanel() override;

    /// How a voice track with this talk-over enters: a cut at 0 (after rounding to whole
    /// seconds, halves away from zero), else a duck of that many seconds without a fade-in.
    static Transition transition(float overlap);

    int position() const { return m_position; }
    void setPosition(int position);
    float overlap() const { return m_overlap; }
    /// What plays before and after the chosen place.
    QString beforeText() const;
    QString afterText() const;

    QComboBox* placeChoice() const { return m_place; }
    QLabel* beforeLabel() const { return m_before; }
    QLabel* afterLabel() const { return m_after; }
    QPushButton* recordButton() const { return m_record; }
    MonitorButton* monitorButton() const { return m_monitor; }
    QWidget* takeSection() const { return m_take; }
    QPushButton* previewButton() const { return m_previewKey; }
    QPushButton* stopButton() const { return m_stopKey; }
    QLineEdit* nameField() const { return m_name; }
    QCheckBox* fxSwitch() const { return m_useFX; }
    FXSlider* talkOver() const { return m_talkOver; }
    QPushButton* insertButton() const { return m_insert; }
    LoadToCartMenu* loadMenu() const { return m_load; }
    QPushButton* discardButton() const { return m_discard; }
    QLabel* statusLine() const { return m_status; }
    PreviewPlayer& preview() { return m_preview; }

    void playPreview();
    void insert();
    void loadOntoCart(int slot);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* buildTakeSection();
    void queueChanged();
    void refreshPlaces();
    void refreshRoute();
    void refresh();
    void leave();

    StationStores m_stores;
    TakeActions m_actions;
    PreviewPlayer m_preview;
    bool m_meterOn = false;
    int m_position = 0;
    float m_overlap = 3;

    QComboBox* m_place = nullptr;
    QLabel* m_before = nullptr;
    QLabel* m_after = nullptr;
    VUMeter* m_meter = nullptr;
    QLabel* m_elapsed = nullptr;
    QPushButton* m_record = nullptr;
    MonitorButton* m_monitor = nullptr;
    QWidget* m_take = nullptr;
    QPushButton* m_previewKey = nullptr;
    QPushButton* m_stopKey = nullptr;
    QLineEdit* m_name = nullptr;
    QCheckBox* m_useFX = nullptr;
    FXSlider* m_talkOver = nullptr;
    QPushButton* m_insert = nullptr;
    LoadToCartMenu* m_load = nullptr;
    QPushButton* m_discard = nullptr;
    QLabel* m_status = nullptr;
};

} // namespace quorvane
