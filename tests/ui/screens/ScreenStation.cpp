#include "ScreenStation.h"

#include "app/MainWindow.h"
#include "ui/toolkit/Rack.h"

namespace quorvane::test {

ScreenStation::ScreenStation() : m_stores(MainWindow::stores(m_state))
{
    // The palette comes from this station's defaults, not from an earlier test's.
    Rack::reset();
}

ScreenStation::~ScreenStation()
{
    Rack::reset();
}

} // namespace quorvane::test
