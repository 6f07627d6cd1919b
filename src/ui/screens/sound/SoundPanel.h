#pragma once

#include "playout/StationFXSettings.h"
#include "ui/toolkit/FaderTaper.h"
#include "ui/toolkit/SkinPalette.h"

#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QPushButton;

namespace quorvane {

class DAWButton;
class FaderRow;
class PresetGrid;
class StationFXStore;
class VFader;

/// One half of the station sound screen: an effect's on/off key, its preset name and grid,
/// and its row of faders, sized to the room the panel's content is given. Every control
/// hands the store one whole new settings value; the panel redraws from the store's
/// settingsChanged() and keeps nothing of its own.
class SoundPanel : public QWidget {
    Q_OBJECT
public:
    /// One fader: how it looks, and how it reads and writes the settings.
    struct Fader {
        QString label;
        FaderRange range;
        QString unit;
        int decimals = 0;
        bool percent = false;
        float reset = 0;
        QColor SkinPalette::*accent = nullptr;
        std::function<float(const StationFXSettings&)> read;
        std::function<StationFXSettings(const StationFXSettings&, float)> write;
    };

    struct Config {
        QString title;
        QColor SkinPalette::*accent = nullptr;
        QString keyOn;
        QString keyOff;
        qreal keyWidth = 70;
        bool StationFXSettings::*on = nullptr;
        QString StationFXSettings::*preset = nullptr;
        QStringList presets;
        /// Applies the preset of that index through the store.
        std::function<void(StationFXStore&, int)> apply;
        /// Offers "Reset Flat", which applies the first preset.
        bool resetFlat = false;
        std::vector<Fader> faders;
    };

    SoundPanel(StationFXStore& store, Config config, QWidget* parent = nullptr);

    /// The fader size for content of width w and height h with n faders:
    /// fw = clamp((w − 40) / n − 12, 38, 64), fh = max(h − 210, 90).
    static qreal faderWidth(qreal contentWidth, int count);
    static qreal faderHeight(qreal contentHeight);

    const std::vector<VFader*>& faders() const { return m_faders; }
    VFader* fader(const QString& label) const;
    qreal currentFaderWidth() const;
    qreal currentFaderHeight() const;
    /// The panel content's size, which the fader sizes come from.
    QSize contentSize() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildFaders();
    void place();
    void refresh();

    StationFXStore& m_store;
    Config m_config;
    QWidget* m_content = nullptr;
    QWidget* m_header = nullptr;
    DAWButton* m_key = nullptr;
    QLabel* m_presetLabel = nullptr;
    QPushButton* m_reset = nullptr;
    PresetGrid* m_grid = nullptr;
    FaderRow* m_row = nullptr;
    std::vector<VFader*> m_faders;
};

} // namespace quorvane
