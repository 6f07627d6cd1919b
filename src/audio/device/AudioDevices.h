#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quorvane::audio {

class PulseContext;

/// The one place that asks the sound server about its devices: which sinks can play and
/// which sources can record, a device's description and persistent name (its UID), its
/// channels, the default input and output, and the members of a combine sink. Each call asks
/// the server afresh over the process's one connection (the sound server's, see
/// useConnection()), blocking the caller until the answer is in; only a process that has no
/// sound server (a tool, a test of the parts below the station) asks over a short connection
/// of its own. Every failure (no server at all included) becomes an empty or absent result.
///
/// A device id is 1 + the sink's index on the server, or that of a source with kInputFlag set;
/// 0 is never a device. Ids stay valid until the device goes away.
namespace AudioDevices {

constexpr uint32_t kInputFlag = 0x80000000u;

/// Where the queries ask from now on: `connection` gives the process's one connection (it may
/// make it, on the thread that owns it) or null when there is none to use. The latest owner
/// that registered is asked; forgetConnection() takes an owner's registration back.
void useConnection(const void* owner, std::function<PulseContext*()> connection);
void forgetConnection(const void* owner);

struct Info {
    uint32_t id = 0;
    /// The description the system shows ("Built-in Audio Analog Stereo").
    std::string name;
    /// The persistent name ("alsa_output.pci-0000_00_1f.3.analog-stereo").
    std::string uid;
    int channels = 0;
    /// A null sink (or its monitor), or a device whose name holds "BlackHole": the virtual
    /// driver that other software records the air from.
    bool isVirtual = false;
    /// A source that is a sink's monitor.
    bool isMonitor = false;

    bool operator==(const Info& other) const { return id == other.id && name == other.name; }
};

/// Sinks with at least one channel, in the server's order.
std::vector<Info> outputDevices();
/// Sources with at least one channel (monitors included), in the server's order.
std::vector<Info> inputDevices();
/// The output device whose UID is exactly `uid`.
std::optional<uint32_t> outputDevice(const std::string& uid);
/// Any device's UID, description, channels.
std::optional<std::string> uid(uint32_t id);
std::optional<std::string> deviceName(uint32_t id);
int channelCount(uint32_t id);
/// The server's default source when it has input channels.
std::optional<uint32_t> defaultInputDevice();
/// The server's default sink.
std::optional<uint32_t> defaultOutputDevice();
/// A combine sink's member sinks in the order it names them; empty for a plain device.
std::vector<uint32_t> subDevices(uint32_t id);
bool isVirtualDriver(uint32_t id);
bool isInput(uint32_t id);

} // namespace AudioDevices
} // namespace quorvane::audio
