#include "ui/screens/ContentView.h"

#include "playout/PlayoutEngine.h"

#include <QLabel>
#include <QVBoxLayout>

namespace quorvane {

ContentView::ContentView(const StationStores& stores, QWidget* parent) : QWidget(parent), m_stores(stores)
{
    setObjectName("ContentView");
    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    m_statusLine = new QLabel(this);
    m_statusLine->setObjectName("statusLine");
    layout->addWidget(m_statusLine);

    PlayoutEngine& engine = m_stores.engine;
    m_statusLine->setText(engine.status());
    connect(&engine, &PlayoutEngine::statusChanged, m_statusLine,
            [this, &engine] { m_statusLine->setText(engine.status()); });
}

} // namespace quorvane
