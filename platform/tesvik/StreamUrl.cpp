// StreamUrl: the schemes played as streams and the protocols each may use.
#include "platform/tesvik/StreamUrl.h"

#include <algorithm>
#include <cctype>

namespace {

// Everything a network stream may need below its own scheme: redirects between http and
// https, TLS, the transports of RTSP and encrypted segments of playlists.
constexpr std::string_view NetworkProtocols = "http,https,tcp,tls,rtsp,rtsps,rtp,srtp,udp,crypto";

constexpr std::string_view NetworkSchemes[] = {"http", "https", "rtsp", "rtsps", "rtp", "udp"};

} // namespace

std::string StreamUrlScheme(std::string_view url)
{
    const size_t colon = url.find(':');
    // A scheme starts with a letter; one letter alone is a drive, not a scheme.
    if (colon == std::string_view::npos || colon < 2 || !std::isalpha(uint8_t(url[0])))
        return {};
    std::string scheme;
    for (size_t i = 0; i < colon; ++i) {
        const auto c = uint8_t(url[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return {};
        scheme.push_back(char(std::tolower(c)));
    }
    return scheme;
}

std::string StreamProtocolWhitelist(std::string_view scheme)
{
    if (scheme == "file")
        return "file";
    if (IsNetworkStreamScheme(scheme))
        return std::string(NetworkProtocols);
    return {};
}

bool IsNetworkStreamScheme(std::string_view scheme)
{
    return std::find(std::begin(NetworkSchemes), std::end(NetworkSchemes), scheme) !=
           std::end(NetworkSchemes);
}

std::string NetworkStreamSchemesText()
{
    std::string text;
    for (std::string_view scheme : NetworkSchemes) {
        if (!text.empty())
            text += ", ";
        text += scheme;
    }
    return text;
}
