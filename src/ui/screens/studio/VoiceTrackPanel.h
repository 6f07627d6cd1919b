#pragma once

#include "ui/screens/studio/TakePanel.h"

class QComboBox;

namespace quorvane {

class FXSlider;
class MonitorButton;
class VUMeter;

/// The voice track recorder of the STUDIO tab: the presenter picks a place in the coming
/// queue, records a link, hears it back, and puts it there (filed in the library as a
/// voice track, starting over the end of the song before it while that song ducks) or on a
/// pad. It keeps only its view state: the place, the name, the talk-over and the effects
/// switch.
class VoiceTrackPanel : public TakePanel {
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

    void insert();

private:
    QWidget* buildTakeSection();
    void queueChanged();
    void refreshPlaces();
    void refreshRoute();
    void refresh();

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
    FXSlider* m_talkOver = nullptr;
    QPushButton* m_insert = nullptr;
};

} // namespace quorvane
