#pragma once

#include "voice/VoiceFXSettings.h"

#include <QWidget>

#include <map>
#include <vector>

class QCheckBox;
class QComboBox;
class QPushButton;
class QScrollArea;

namespace quorvane {

class FaderRow;
class VFader;
class VoiceFXStore;

/// The voice effects panel of the STUDIO tab: all twenty voice settings as switches, a room
/// choice and faders in three banks, and the four ready-made voices. Each control writes its
/// one field into the store at once, which saves it and hands it to the live microphone, the
/// monitor and the recorders; the panel keeps nothing and redraws from settingsChanged().
class FXPanel : public QWidget {
    Q_OBJECT
public:
    explicit FXPanel(VoiceFXStore& store, QWidget* parent = nullptr);

    /// The fader size for content of width W and height H: clamp((W − 100) / 14 − 12, 38, 66)
    /// and max(H − 150, 100).
    static qreal faderWidth(qreal contentWidth);
    static qreal faderHeight(qreal contentHeight);

    /// The switch with that caption ("Voice FX on", "Chorus", …); null when there is none.
    QCheckBox* toggle(const QString& text) const;
    QPushButton* presetButton(VoiceFXSettings::Preset preset) const { return m_presets.at(preset); }
    const std::vector<VFader*>& faders() const { return m_faders; }
    VFader* fader(const QString& label) const;
    qreal currentFaderWidth() const;
    qreal currentFaderHeight() const;
    /// The room the banks measure: the panel inside its frame.
    QSize contentSize() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCheckBox* addToggle(const QString& text, bool VoiceFXSettings::*field, const QColor& accent);
    void set(const VoiceFXSettings& settings);
    void buildBanks();
    void place();
    void refresh();

    VoiceFXStore& m_store;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    QWidget* m_top = nullptr;
    /// The switches that are off while the voice effects are.
    QWidget* m_group = nullptr;
    QComboBox* m_room = nullptr;
    std::vector<std::pair<QCheckBox*, bool VoiceFXSettings::*>> m_toggles;
    std::map<VoiceFXSettings::Preset, QPushButton*> m_presets;
    FaderRow* m_row = nullptr;
    std::vector<VFader*> m_faders;
    /// Each fader's own switch, for the faders of the SPACE bank.
    std::vector<bool VoiceFXSettings::*> m_faderSwitch;
};

} // namespace quorvane
