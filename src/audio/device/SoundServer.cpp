#include "audio/device/SoundServer.h"

#include "audio/device/PulseContext.h"

namespace quorvane::audio {

SoundServer::SoundServer(QObject* parent) : QObject(parent) {}

// Every stream on the connection belongs to an output or input that its owner stops first.
SoundServer::~SoundServer() = default;

PulseContext& SoundServer::connection()
{
    if (!m_context) {
        m_context = std::make_unique<PulseContext>();
        connect(m_context.get(), &PulseContext::devicesChanged, this, &SoundServer::devicesChanged);
        connect(m_context.get(), &PulseContext::serverLost, this, &SoundServer::serverLost);
    } else if (!m_context->isConnected()) {
        m_context->reconnect();
    }
    return *m_context;
}

} // namespace quorvane::audio
