// GigeAdapters: the network adapters GigE cameras are looked for on, and the loopback override of
// tests and emulated cameras.
#pragma once

#include "sdk/device/gige/GigeSocket.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pelmora::gige {

struct AdapterRecord {
    SockAddr address;                         // the adapter's first IPv4 address, port 0
    std::array<uint8_t, 8> physicalAddress{}; // the MAC in the first 6
    uint32_t interfaceIndex = 0;
    uint32_t mtu = 0;
};

// One usable adapter: its record, where discovery requests go, and its socket.
struct GigeAdapter {
    AdapterRecord record;
    SockAddr discoveryTarget; // 255.255.255.255:59018, or the override's unicast target
    UdpSocket socket;
};

// Broadcast does not exist on the loopback interface and tests do not run as
// root: with an override the engine uses one adapter at `address` with that
// MTU and sends its discovery requests to one unicast target instead.
struct GigeAdapterOverride {
    std::string address = "127.0.0.1";
    std::string discoveryAddress = "127.0.0.1";
    uint16_t discoveryPort = 0;
    uint32_t mtu = 1500;
};
void SetGigeAdapterOverride(std::optional<GigeAdapterOverride> override);
std::optional<GigeAdapterOverride> CurrentGigeAdapterOverride();

// The usable adapters: up, Ethernet with a 6-byte MAC, MTU of 1500 or more,
// with an IPv4 address (the override's one adapter when an override is set).
std::vector<AdapterRecord> enum_adapter();

// Sockets for the records: bound to the adapter's address, broadcast allowed
// (unless overridden); adapters whose socket fails are left out.
std::vector<GigeAdapter> MakeGigeAdapters(const std::vector<AdapterRecord>& records);

} // namespace pelmora::gige
