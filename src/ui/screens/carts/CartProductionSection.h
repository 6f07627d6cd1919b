#pragma once

#include <QWidget>

#include <functional>

class QCheckBox;

namespace quorvane {

namespace audio {
class SoundServer;
}

class CartRecorderState;
class LibraryStore;
class Pickers;
class ProductionElementRow;
class StationIDProductionStore;

/// Whether the cart recorder sheet's take gets the station's intro, bed and outro, and the
/// three elements themselves. The switch is the sheet's own (it never touches the
/// production's `enabled`) and processes the take again at each change; the rows edit the
/// station's one shared production, the station ID recorder's too, and are heard at the
/// next run.
class CartProductionSection : public QWidget {
    Q_OBJECT
public:
    CartProductionSection(CartRecorderState& state, StationIDProductionStore& store, LibraryStore& library,
                          Pickers& pickers, audio::SoundServer* sound, std::function<void()> reprocess,
                          QWidget* parent = nullptr);

private:
    void refresh();

    CartRecorderState& m_state;
    StationIDProductionStore& m_store;
    QCheckBox* m_switch;
    /// The three rows, shown only while the switch is on.
    QWidget* m_elements;
    ProductionElementRow* m_rows[3];
};

} // namespace quorvane
