#pragma once

#include <QDialog>

#include <functional>

namespace quorvane {

/// A sheet over the window in the rack's dark steel: window-modal, opened with open(), and
/// closed only through the close action its opener hands in. Escape and the window's own
/// close do nothing, so a sheet is never left half-way by a stray key; the sheet decides
/// when to run the action (its Done, Save or Cancel).
class RackSheet : public QDialog {
    Q_OBJECT
public:
    RackSheet(std::function<void()> onClose, QWidget* parent = nullptr);

    /// Makes a sheet with `make`, handing it a close action that hides and deletes it, and
    /// opens it. Returns the sheet.
    static RackSheet* present(const std::function<RackSheet*(std::function<void()> onClose)>& make);

public Q_SLOTS:
    void reject() override {}

protected:
    /// Runs the opener's close action.
    void runClose();
    void closeEvent(QCloseEvent* event) override;

private:
    std::function<void()> m_onClose;
};

} // namespace quorvane
