#pragma once

#include "carts/Cart.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QRectF>

#include <optional>

class QMenu;
class QShortcut;

namespace quorvane {

class CartBank;
class CartLoader;
class CartTimerStore;
class CuePlayer;
class Pickers;
class StateEase;

/// One pad of the cart wall. A click, or Ctrl with the pad's position key on the page
/// (1 … 0, -, =), fires or stops its cart through the bank. The face shows the pad's number,
/// name and colour, whether it is loaded, playing or auditioning, its entry options and
/// whether an auto-fire timer is set for it; the right-click menu loads, cleans, auditions,
/// renames, recolours and clears it and asks for the pad's sheets. The wall moves the
/// button to another slot when the page changes. Main thread.
class CartButton : public QAbstractButton {
    Q_OBJECT
public:
    /// The position keys of a page, also the wall's page keys.
    static constexpr char kShortcutKeys[] = "1234567890-=";
    static int keyCode(int position);

    CartButton(CartBank& bank, CartTimerStore& timers, CuePlayer& cue, Pickers& pickers, CartLoader& loader,
               int slot, QWidget* parent = nullptr);

    int slot() const { return m_slot; }
    void setSlot(int slot);
    const Cart& cart() const;

    /// The pad colour for a stored colour index (taken modulo 6).
    static QColor color(int index);
    /// "FADE", "DUCK", "SIDE" or "PAUSE" parts joined by "·"; none without stored options or
    /// without a part.
    static std::optional<QString> optionsBadge(const std::optional<CartOptions>& options);

    bool loaded() const;
    bool auditioning() const;
    bool hasTimer() const;
    /// The face's options badge: none for an empty pad.
    std::optional<QString> badge() const;

    /// The face's scale as last painted: 0.97 while the cart plays, 1 otherwise, easing out
    /// over 0.1 s when that changes.
    qreal faceScale() const;
    static constexpr int kScaleEaseMs = 100;

    /// The right-click menu for the pad as it is now (the caller owns it).
    QMenu* makeMenu(QWidget* parent);
    /// Cleans the file of dead air and loads it (see CartLoader::loadClean).
    void loadClean(const QString& path, bool keepName);

    /// True when the name shows whole, in at most two lines, at the size the pad has.
    bool nameFits() const;

    /// At least 64 points high, and high enough for two lines of the name at its smallest.
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override { return {120, 90}; }

Q_SIGNALS:
    void optionsRequested(int slot);
    void recorderRequested(int slot);
    void timersRequested(int slot);

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    struct Title {
        QRectF rect;
        QFont font;
        QString shown;
        bool fitted = false;
    };
    /// The name's lines, font and place in the face's `content` under its top row.
    Title titleIn(const QRectF& content, qreal rowHeight) const;
    void chooseFile();
    void askRename();

    CartBank& m_bank;
    CartTimerStore& m_timers;
    CuePlayer& m_cue;
    Pickers& m_pickers;
    CartLoader& m_loader;
    int m_slot;
    QShortcut* m_shortcut;
    StateEase* m_playing;
};

} // namespace quorvane
