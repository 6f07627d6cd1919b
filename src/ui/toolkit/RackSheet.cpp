/*
 * Separates asking to close from closing: the sheet calls the action it was given, and present()
 * supplies one that hides the sheet and deletes it later.
 */
#include "ui/toolkit/RackSheet.h"

#include "ui/toolkit/Rack.h"

#include <QCloseEvent>
#include <QPointer>

#include <memory>

namespace quorvane {

RackSheet::RackSheet(std::function<void()> onClose, QWidget* parent)
    : QDialog(parent), m_onClose(std::move(onClose))
{
    const SkinPalette& skin = Rack::current();
    setWindowModality(Qt::WindowModal);
    QPalette dark = palette();
    dark.setColor(QPalette::Window, skin.steel1);
    dark.setColor(QPalette::WindowText, skin.textPrimary);
    setPalette(dark);
    setAutoFillBackground(true);
}

RackSheet* RackSheet::present(const std::function<RackSheet*(std::function<void()> onClose)>& make)
{
    // The close action is needed before the sheet exists, so it shares a holder filled once `make`
    // returns, which must be with a sheet. The holder turns null when the sheet is deleted, making
    // a late call harmless.
    auto sheet = std::make_shared<QPointer<RackSheet>>();
    *sheet = make([sheet] {
        if (!*sheet)
            return;
        (*sheet)->hide();
        (*sheet)->deleteLater();
    });
    (*sheet)->open();
    return *sheet;
}

void RackSheet::runClose()
{
    if (m_onClose)
        m_onClose();
}

void RackSheet::closeEvent(QCloseEvent* event)
{
    event->ignore();
}

} // namespace quorvane
