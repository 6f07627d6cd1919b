#pragma once

#include "carts/Cart.h"
#include "playout/SerialWorker.h"

#include <QObject>
#include <QTimer>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace quorvane {

namespace audio {
class PlayerNode;
}

class Database;
class PlayoutEngine;
class PreparedSource;

/// The 144 cart pads (12 pages of 12) and their playback. Each loaded pad has a player node
/// on the engine's cart bus with its file open and its first half second read into memory on
/// a worker thread, so firing it only schedules and starts that node and reads nothing. While
/// a pad plays, its options act on the music (ducked, side-chained or paused); the effect
/// lasts while any pad fired with that mode still plays.
///
/// Pads are stored in the `carts` table, options in the "cartOptions" settings file; every
/// change is written at once. Failures go to the engine's status line. Main thread only; the
/// pads' files are read ahead on the bank's own worker thread.
class CartBank : public QObject {
    Q_OBJECT
public:
    static constexpr int kPadCount = 144;
    static constexpr int kPageSize = 12;
    static constexpr int kColorCount = 6;

    CartBank(PlayoutEngine& host, Database& db, QObject* parent = nullptr);
    ~CartBank() override;

    /// Always kPadCount pads; index = slot.
    const std::vector<Cart>& carts() const { return m_carts; }
    const Cart& cart(int slot) const { return m_carts[size_t(slot)]; }
    /// Only pads whose options differ from the default have an entry.
    const std::map<int, CartOptions>& padOptions() const { return m_padOptions; }
    /// The pad's options, or the default.
    CartOptions options(int slot) const;

    /// Loads a file onto a pad (stopping it first); the name becomes the file's name. False,
    /// with "Cart: can't read that audio file" on the status line, when it cannot be read:
    /// the pad then keeps its name and path but has no file.
    bool assign(int slot, const QString& path);
    /// Renames the pad and stores it.
    void setName(int slot, const QString& name);
    /// Empties the pad; its options stay.
    void clear(int slot);
    /// The next of the six colours.
    void cycleColor(int slot);
    /// Replaces the pad's options and saves them all; the next firing uses them.
    void setOptions(const CartOptions& options, int slot);
    /// The name announced for the pad: its name without outer blanks and tabs, else its
    /// file's name.
    QString displayName(int slot) const;

    /// Fires the pad, or stops it while it plays. A slot outside the wall is ignored.
    void trigger(int slot);
    /// Stops the pad if it plays and gives the music back; harmless on an idle pad.
    void stopCart(int slot);
    void stopAll();

    /// The page the cart wall shows and the pad keys of the control surface fire on, 0 for
    /// page 1: the "cartPage" setting read clamped to the twelve pages, never rewritten.
    int page() const;
    /// Stores the page; pageChanged() follows when the stored value changed.
    void setPage(int page);

    /// Ends the pads whose cart has played out. The 30 Hz timer calls it while a pad plays;
    /// tests call it by hand.
    void checkEnds();

Q_SIGNALS:
    void cartChanged(int slot);
    /// A pad began to play `title` for `duration` seconds (its cart in the now-playing export).
    void cartStarted(int slot, const QString& title, double duration);
    void cartEnded(int slot);
    void padOptionsChanged();
    void pageChanged();

private:
    struct Pad {
        audio::PlayerNode* node = nullptr;
        bool hasFile = false;
        /// The pad's file being read ahead; the node takes it at the next press.
        std::shared_ptr<PreparedSource> priming;
        /// The mode applied when the pad was fired, given back exactly when it stops.
        std::optional<CartOptions::Over> heldMode;
    };

    void loadOptions();
    void saveOptions();
    void loadPads();
    bool attachFile(int slot, const QString& path);
    void dropPriming(int slot);
    void persist(int slot);
    void setPlaying(int slot, bool playing);
    void finish(int slot);
    void holdMusic(int slot, const CartOptions& options);
    void releaseMusic(int slot);

    // Declared first, so that it is gone last: its thread finishes what it runs first.
    SerialWorker m_primer{"cart pads"};
    PlayoutEngine& m_host;
    Database& m_db;
    std::vector<Cart> m_carts;
    std::map<int, CartOptions> m_padOptions;
    std::array<Pad, kPadCount> m_pads{};
    QTimer m_endCheck;
};

} // namespace quorvane
