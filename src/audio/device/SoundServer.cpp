#include "audio/device/SoundServer.h"

#include "audio/device/AudioDevices.h"
#include "audio/device/PulseContext.h"

#include <QThread>

namespace quorvane::audio {

SoundServer::SoundServer(QObject* parent) : QObject(parent)
{
    // The device queries ask over this connection too: on the main thread they make it when
    // they are the first to need the server; elsewhere they use it once it is there.
    AudioDevices::useConnection(this, [this]() -> PulseContext* {
        if (QThread::currentThread() == thread())
            return &connection();
        return m_made.load(std::memory_order_acquire);
    });
}

// Every stream on the connection belongs to an output or input that its owner stops first.
SoundServer::~SoundServer()
{
    AudioDevices::forgetConnection(this);
}

PulseContext& SoundServer::connection()
{
    if (!m_context) {
        m_context = std::make_unique<PulseContext>();
        m_made.store(m_context.get(), std::memory_order_release);
        connect(m_context.get(), &PulseContext::devicesChanged, this, &SoundServer::devicesChanged);
        connect(m_context.get(), &PulseContext::serverLost, this, &SoundServer::serverLost);
    } else if (!m_context->isConnected()) {
        m_context->reconnect();
    }
    return *m_context;
}

} // namespace quorvane::audio
