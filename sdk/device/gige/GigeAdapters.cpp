// GigeAdapters: adapter listing with getifaddrs and the per-adapter discovery sockets.
#include "sdk/device/gige/GigeAdapters.h"

#include "sdk/device/gige/DiscoveryWire.h"
#include "sdk/platform/DeviceLog.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <map>
#include <mutex>

namespace pelmora::gige {
namespace {

// Finds the network interfaces that can carry GigE discovery and gives each one a socket.
// enum_adapter produces plain records, either a single one from the override or one per suitable
// interface from getifaddrs, and MakeGigeAdapters turns such records into adapters that own a
// bound socket and a discovery target. Both take a copy of the override under the mutex, so a
// change in the middle of a call does not affect that call. The override should stay the same
// between the two steps, because the second one chooses target and broadcast mode from its own
// copy.
std::mutex g_overrideMutex;
std::optional<GigeAdapterOverride> g_override;

// The ioctl needs a socket only as a handle to the network stack, so a throwaway one is opened and
// closed again on return. Failure gives 0, which the caller's 1500 minimum then rejects.
uint32_t InterfaceMtu(const char* name)
{
    UdpSocket s(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!s.Valid())
        return 0;
    ifreq req{};
    // The request is zeroed and one byte is held back, so the copied name stays terminated even
    // when it is cut.
    std::strncpy(req.ifr_name, name, IFNAMSIZ - 1);
    if (ioctl(s.Fd(), SIOCGIFMTU, &req) != 0)
        return 0;
    return static_cast<uint32_t>(req.ifr_mtu);
}

struct Link {
    std::array<uint8_t, 8> mac{};
    bool ethernet = false;
};

} // namespace

void SetGigeAdapterOverride(std::optional<GigeAdapterOverride> override)
{
    std::lock_guard lock(g_overrideMutex);
    g_override = std::move(override);
}

std::optional<GigeAdapterOverride> CurrentGigeAdapterOverride()
{
    std::lock_guard lock(g_overrideMutex);
    return g_override;
}

std::vector<AdapterRecord> enum_adapter()
{
    std::vector<AdapterRecord> out;
    if (const auto o = CurrentGigeAdapterOverride()) {
        AdapterRecord r;
        r.address = MakeSockaddr(o->address, 0);
        r.mtu = o->mtu;
        r.interfaceIndex = if_nametoindex("lo");
        // An override address that does not parse leaves the record's address empty, and the list
        // then comes back empty instead of falling back to the real interfaces.
        if (!r.address.Empty() && r.mtu >= 1500)
            out.push_back(r);
    } else {
        ifaddrs* list = nullptr;
        if (getifaddrs(&list) == 0) {
            std::map<std::string, Link> links;
            for (ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
                // getifaddrs reports the MAC and the IPv4 address of an interface as separate
                // entries. This first pass collects the link-level ones by name so that the second
                // can join them; an entry may also carry no address at all.
                if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_PACKET)
                    continue;
                const auto* ll = reinterpret_cast<const sockaddr_ll*>(a->ifa_addr);
                Link& link = links[a->ifa_name];
                link.ethernet = ll->sll_hatype == ARPHRD_ETHER && ll->sll_halen == 6;
                std::memcpy(link.mac.data(), ll->sll_addr, 6);
            }
            std::map<std::string, bool> taken;
            for (ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
                if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET)
                    continue;
                const unsigned up = IFF_UP | IFF_RUNNING;
                if ((a->ifa_flags & up) != up || (a->ifa_flags & IFF_LOOPBACK) != 0)
                    continue;
                const auto link = links.find(a->ifa_name);
                // The lookup in taken inserts false for a new name, and it turns true only once a
                // record is accepted. An interface with two IPv4 addresses therefore yields one
                // record, with the address listed first.
                if (link == links.end() || !link->second.ethernet || taken[a->ifa_name])
                    continue;
                AdapterRecord r;
                r.mtu = InterfaceMtu(a->ifa_name);
                if (r.mtu < 1500)
                    continue;
                std::memcpy(&r.address.storage, a->ifa_addr, sizeof(sockaddr_in));
                r.address.length = sizeof(sockaddr_in);
                r.address.SetPort(0);
                r.physicalAddress = link->second.mac;
                r.interfaceIndex = if_nametoindex(a->ifa_name);
                taken[a->ifa_name] = true;
                out.push_back(r);
            }
            // Both passes read names and addresses inside this list, so it is freed only after
            // them; the records and map keys hold copies.
            freeifaddrs(list);
        }
    }
    if (DevTraceOn())
        DevLog("%s: %u", "enum_adapter", static_cast<unsigned>(out.size()));
    return out;
}

std::vector<GigeAdapter> MakeGigeAdapters(const std::vector<AdapterRecord>& records)
{
    const auto o = CurrentGigeAdapterOverride();
    std::vector<GigeAdapter> out;
    for (const AdapterRecord& r : records) {
        if (r.address.Family() != AF_INET)
            continue;
        GigeAdapter a;
        a.record = r;
        a.discoveryTarget = o ? MakeSockaddr(o->discoveryAddress, o->discoveryPort)
                              : MakeSockaddr("255.255.255.255", kDiscoveryPort);
        a.socket = socknew(r.address);
        if (!a.socket.Valid())
            continue;
        if (!o) {
            const int on = 1;
            const int ret = setsockopt(a.socket.Fd(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
            if (ret != 0) {
                if (DevErrorOn())
                    DevLog("%s: err = %u, ret = %d", "socksetopt", static_cast<unsigned>(errno),
                           ret);
                continue;
            }
        }
        if (DevTraceOn())
            DevLog("%s: %s, mtu = %d, ifindex = %d", "GMngr", SockaddrToText(r.address).c_str(),
                   static_cast<int>(r.mtu), static_cast<int>(r.interfaceIndex));
        out.push_back(std::move(a));
    }
    return out;
}

} // namespace pelmora::gige
