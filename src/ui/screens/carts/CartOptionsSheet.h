#pragma once

#include "carts/Cart.h"
#include "ui/toolkit/RackSheet.h"

#include <vector>

class QLabel;
class QPushButton;
class QSlider;
class QWidget;

namespace quorvane {

class CartBank;
class CartMusicChoice;
class DAWButton;

/// One pad's entry and music options: a cut or a fade-in, and whether the music on air
/// plays on, is ducked to a level, is side-chained by the cart or pauses for it. The sheet
/// edits a copy, loaded from the bank each time it comes on screen, and stores it only on
/// Save; Cancel leaves the pad's options as they were.
class CartOptionsSheet : public RackSheet {
    Q_OBJECT
public:
    /// The fade-in keys' values, in seconds; 0 is the cut.
    static const std::vector<double>& fadeValues();

    CartOptionsSheet(CartBank& bank, int slot, std::function<void()> onClose, QWidget* parent = nullptr);

    static QString title(int slot, const QString& name);
    /// "CUT" for 0, else "FADE 0.5s", "FADE 1s" …
    static QString fadeTitle(double seconds);
    /// The music level as a whole percentage, halves away from zero: 0.305 gives "31%".
    static QString levelText(float level);
    static QString explanation(CartOptions::Over over);

    int slot() const { return m_slot; }
    /// The options being edited.
    const CartOptions& options() const { return m_options; }
    /// Takes the pad's stored options (or the default) as the copy being edited.
    void load();
    void save();

    const std::vector<DAWButton*>& fadeKeys() const { return m_fadeKeys; }
    /// In the order play over, duck, side-chain, pause.
    const std::vector<CartMusicChoice*>& musicChoices() const { return m_choices; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildLevelRow();
    void refresh();

    CartBank& m_bank;
    const int m_slot;
    CartOptions m_options;

    QLabel* m_title = nullptr;
    std::vector<DAWButton*> m_fadeKeys;
    std::vector<CartMusicChoice*> m_choices;
    QWidget* m_levelRow = nullptr;
    QSlider* m_level = nullptr;
    QLabel* m_levelText = nullptr;
    QLabel* m_explanation = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_save = nullptr;
};

} // namespace quorvane
