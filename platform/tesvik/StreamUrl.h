// StreamUrl: which URLs the capture library plays as streams, and the network protocols a stream
// of that scheme may reach through FFmpeg.
#pragma once

#include <string>
#include <string_view>

// The scheme of url in lower case ("http", "rtsp" ...), empty when the text names none.
std::string StreamUrlScheme(std::string_view url);

// The protocols FFmpeg may open for a stream of this scheme, comma separated; empty for a
// scheme the library does not play. A network stream never reaches local files or pipes,
// whatever a playlist it fetches names, and a local file reaches nothing else.
std::string StreamProtocolWhitelist(std::string_view scheme);

// A scheme of the network streams played ("http", "https", "rtsp", "rtsps", "rtp", "udp"); a
// local file's scheme is none of them.
bool IsNetworkStreamScheme(std::string_view scheme);
// Those schemes for a message: "http, https, rtsp, rtsps, rtp, udp".
std::string NetworkStreamSchemesText();
