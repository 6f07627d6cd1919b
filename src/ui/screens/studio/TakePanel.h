#pragma once

#include "carts/PreviewPlayer.h"
#include "ui/screens/StationStores.h"
#include "ui/screens/studio/TakeActions.h"
#include "voice/StationIDProduction.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace quorvane {

class LoadToCartMenu;

/// What the two recorder panels of the STUDIO tab share: the input meter runs while the
/// panel is on screen, the panel's own preview player, the take row's Preview, stop and
/// name, the effects switch, the filing row's load menu and Discard, the status line, and
/// putting the take on a pad. A panel says how it names a take on a pad and which
/// production its take is dressed with.
class TakePanel : public QWidget {
    Q_OBJECT
public:
    QPushButton* previewButton() const { return m_previewKey; }
    QLineEdit* nameField() const { return m_name; }
    QCheckBox* fxSwitch() const { return m_useFX; }
    LoadToCartMenu* loadMenu() const { return m_load; }
    QLabel* statusLine() const { return m_status; }
    PreviewPlayer& preview() { return m_preview; }

    /// Plays the take's final file on the panel's preview player.
    virtual void playPreview();
    /// Puts the take's final file on the pad, named from the name field or by default.
    void loadOntoCart(int slot);

protected:
    /// How a panel names a take on a pad when the name field is blank, and whether leaving
    /// the screen switches the voice monitor off (unless a take is being recorded).
    struct Naming {
        QString padPrefix;
        bool withDate = false;
        bool stopsMonitorOnLeave = false;
    };

    TakePanel(const StationStores& stores, Naming naming, QWidget* parent);

    /// The rack panel with its scrolling column; the sections go into the layout returned.
    QVBoxLayout* buildColumn(const QString& title, const QColor& accent);
    /// Preview, stop and the name field on `row`; the caller adds what follows.
    QHBoxLayout* buildTakeRow(QWidget* row);
    /// The effects switch, on at first.
    QCheckBox* buildFXSwitch(const QString& text);
    /// `file` (the panel's own filing key), the load menu and Discard.
    QWidget* buildFileRow(QPushButton* file);
    /// The wrapping status line.
    QLabel* buildStatusLine();

    /// The production the take is dressed with: none unless the panel has one.
    virtual std::optional<StationIDProduction> takeProduction() const { return std::nullopt; }

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    /// Off screen: the meter and the preview stop (and the monitor, as `Naming` says). A
    /// panel calls it from its own destructor too, while its slots that the stores' signals
    /// reach are still whole.
    void leave();

    StationStores m_stores;
    TakeActions m_actions;
    PreviewPlayer m_preview;

private:
    Naming m_naming;
    bool m_meterOn = false;
    QPushButton* m_previewKey = nullptr;
    QPushButton* m_stopKey = nullptr;
    QLineEdit* m_name = nullptr;
    QCheckBox* m_useFX = nullptr;
    LoadToCartMenu* m_load = nullptr;
    QPushButton* m_discard = nullptr;
    QLabel* m_status = nullptr;
};

} // namespace quorvane
