// BroadcastAddress: the broadcast settings of the profile.
#include "app/BroadcastAddress.h"

#include "platform/win/RegistryProfile.h"

// Reads where the broadcast listens, with each setting falling back on its own, and turns the
// result into an RTSP address for a local viewer.
BroadcastAddress ReadBroadcastAddress(const RegistryProfile* profile)
{
    BroadcastAddress where;
    if (!profile)
        return where;
    const QString section = QStringLiteral("Settings");
    const QString address =
        profile->getString(section, QStringLiteral("BroadcastAddress"), where.address).trimmed();
    if (!address.isEmpty())
        where.address = address;
    const int port = profile->getInt(section, QStringLiteral("BroadcastPort"), where.port);
    if (port >= 1 && port <= 65535)
        where.port = port;
    return where;
}

QString BroadcastViewUrl(const BroadcastAddress& where)
{
    QString host = where.address;
    // A wildcard is for listening, not connecting, so each address family gets its own loopback.
    if (host == QLatin1String("0.0.0.0"))
        host = QStringLiteral("127.0.0.1");
    else if (host == QLatin1String("::"))
        host = QStringLiteral("::1");
    // Brackets keep an IPv6 host's colons apart from the port's.
    if (host.contains(QLatin1Char(':')))
        host = QStringLiteral("[%1]").arg(host);
    return QStringLiteral("rtsp://%1:%2/live").arg(host).arg(where.port);
}
