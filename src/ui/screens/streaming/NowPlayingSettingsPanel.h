#pragma once

#include "ui/toolkit/RackPanel.h"

namespace quorvane {

class DAWButton;
class NowPlayingCenter;

/// One switch: whether a fired cart takes over now playing (the display, the stream titles
/// and the export files) while it plays.
class NowPlayingSettingsPanel : public RackPanel {
    Q_OBJECT
public:
    explicit NowPlayingSettingsPanel(NowPlayingCenter& center, QWidget* parent = nullptr);

private:
    void refresh();

    NowPlayingCenter& m_center;
    DAWButton* m_button;
};

} // namespace quorvane
