#pragma once

#include "voice/VoiceFXSettings.h"

#include <QWidget>

#include <functional>
#include <vector>

class QCheckBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QSlider;

namespace quorvane {

class CartRecorderState;
class DAWButton;
class MicRecorder;
class TakeFinisher;
class VFader;

/// How the cart recorder sheet processes its take: which parts of the voice chain take
/// part, normalising, pause tightening and its limit, a preset, the fader values and the
/// space effects. It keeps nothing: it edits the sheet's state and asks the sheet to
/// process again through `reprocess`. The keys, a preset and the pause slider's release
/// process again; faders and effect switches only change the values, heard at the next
/// run ("Apply Sound").
class CartVoiceSection : public QWidget {
    Q_OBJECT
public:
    CartVoiceSection(CartRecorderState& state, MicRecorder& recorder, TakeFinisher& finisher,
                     std::function<void()> reprocess, QWidget* parent = nullptr);

    /// The key with that title ("NOISE CLEAN", …, "NO DEAD AIR").
    DAWButton* key(const QString& title) const;
    VFader* fader(const QString& label) const;
    /// "Reverb", "Echo" or "Chorus".
    QCheckBox* effect(const QString& text) const;

private:
    QWidget* buildHeader();
    QWidget* buildPauseRow();
    QWidget* buildFaders();
    QWidget* buildEffects();
    void refresh();

    CartRecorderState& m_state;
    MicRecorder& m_recorder;
    TakeFinisher& m_finisher;
    std::function<void()> m_reprocess;

    std::vector<std::pair<DAWButton*, std::function<bool()>>> m_keys;
    QMenu* m_presets = nullptr;
    QWidget* m_pauseRow = nullptr;
    QSlider* m_pause = nullptr;
    QLabel* m_pauseText = nullptr;
    std::vector<VFader*> m_faders;
    QWidget* m_groups[3] = {};
    std::vector<std::pair<QCheckBox*, bool VoiceFXSettings::*>> m_effects;
    QPushButton* m_apply = nullptr;
    QProgressBar* m_busy = nullptr;
};

} // namespace quorvane
