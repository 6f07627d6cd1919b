#pragma once

#include <QWidget>

namespace quorvane {

class SoundPanel;
class StationFXStore;

/// The SOUND tab: the station EQ and the station reverb side by side, each half of the
/// width, both the full height. It shows and edits the station effects store and keeps no
/// settings of its own.
class SoundView : public QWidget {
    Q_OBJECT
public:
    explicit SoundView(StationFXStore& store, QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    SoundPanel* m_eq;
    SoundPanel* m_reverb;
};

} // namespace quorvane
