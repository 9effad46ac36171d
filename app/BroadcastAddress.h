// Where a broadcast of the live video listens (profile Settings\BroadcastAddress and
// Settings\BroadcastPort) and the address a viewer on this machine opens it at.
#pragma once

#include <QString>

class RegistryProfile;

struct BroadcastAddress {
    QString address = QStringLiteral("0.0.0.0"); // every network of the machine
    int port = 8554;
};

// Defaults where the profile holds nothing usable (no profile, empty address, port out of
// 1..65535).
BroadcastAddress ReadBroadcastAddress(const RegistryProfile* profile);
// "rtsp://host:port/live"; a wildcard address is reached on this machine through loopback.
QString BroadcastViewUrl(const BroadcastAddress& where);
