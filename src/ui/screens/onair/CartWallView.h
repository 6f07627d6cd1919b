#pragma once

#include <QWidget>

#include <vector>

class QGridLayout;
class QLabel;
class QScrollArea;
class QPushButton;

namespace quorvane {

class CartBank;
class CartButton;
class CartLoader;
class CartPageKey;
class CartTimerStore;
class CuePlayer;
class DAWButton;
class NowPlayingCenter;
class Pickers;

/// The On Air screen's "Cart Wall": one page of the 144-pad bank at a time, with the twelve
/// page keys above the page's twelve pads and a bar below for the auto-fire timers, whether
/// carts count as now playing, the loaded count and STOP ALL. The shown page is the bank's,
/// which the control surface sets too: the wall follows every change of it at once,
/// wherever it was made. Ctrl+Alt with 1 … 0, -, = selects a page, Ctrl with the same keys fires
/// a pad of the shown page. Main thread.
class CartWallView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPages = 12;

    CartWallView(CartBank& bank, CartLoader& loader, NowPlayingCenter& center, CartTimerStore& timers,
                 CuePlayer& cue, Pickers& pickers, QWidget* parent = nullptr);

    /// The page shown now.
    int page() const { return m_page; }
    /// "37/144".
    QString loadedText() const;

    const std::vector<CartPageKey*>& pageKeys() const { return m_keys; }
    const std::vector<CartButton*>& pads() const { return m_pads; }

Q_SIGNALS:
    /// The pad asks for its entry and ducking sheet, its recorder sheet or its timers.
    void optionsRequested(int slot);
    void recorderRequested(int slot);
    /// A slot of -1 asks for the timers of every pad (the TIMERS key).
    void timersRequested(int slot);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// Shows the stored page: the pads move to its slots and its key lights.
    void showPage();
    void followCart(int slot);
    void followTimers();
    void followNowPlaying();
    void followPageLamps();
    void showAuditionNote(const CuePlayer& cue);

    CartBank& m_bank;
    NowPlayingCenter& m_center;
    CartTimerStore& m_timers;
    int m_page = -1;
    std::vector<CartPageKey*> m_keys;
    std::vector<CartButton*> m_pads;
    QScrollArea* m_gridPane;
    QGridLayout* m_grid;
    DAWButton* m_timersKey;
    DAWButton* m_nowPlayingKey;
    QLabel* m_loaded;
    QPushButton* m_stopAll;
    /// The audition player's answer to a pad's audition entry; hidden while there is none.
    QLabel* m_auditionNote;
};

} // namespace quorvane
