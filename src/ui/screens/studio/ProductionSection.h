#pragma once

#include "voice/StationIDProduction.h"

#include <QWidget>

#include <vector>

class QCheckBox;

namespace quorvane {

namespace audio {
class SoundServer;
}

class LibraryStore;
class Pickers;
class ProductionElementRow;
class StationIDProductionStore;
class VFader;

/// The station-ID production settings of the station ID recorder: whether a take is
/// produced at all, its intro, bed and outro, and, while a bed is chosen, the bed's levels
/// and timing. Every change writes the whole production into the store, which saves it at
/// once; the overlaps of intro and outro are never touched here.
class ProductionSection : public QWidget {
    Q_OBJECT
public:
    ProductionSection(StationIDProductionStore& store, LibraryStore& library, Pickers& pickers,
                      audio::SoundServer* sound, QWidget* parent = nullptr);

    VFader* fader(const QString& label) const;

private:
    void refresh();
    void write(const StationIDProduction& production);

    StationIDProductionStore& m_store;
    QCheckBox* m_switch;
    /// The rows and faders, disabled while the production is off.
    QWidget* m_elements;
    ProductionElementRow* m_rows[3];
    /// The four bed faders; shown only while a bed is chosen.
    QWidget* m_bedFaders;
    std::vector<VFader*> m_faders;
};

} // namespace quorvane
