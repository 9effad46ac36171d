// GigeEmulation: parsing the GigE part of PELMORA_EMULATE and starting those cameras.
#include "sdk/platform/emulator/GigeEmulation.h"

#include "sdk/device/gige/GigeAdapters.h"

#include <cctype>
#include <mutex>
#include <vector>

namespace pelmora::emu {
namespace {

std::mutex g_mutex;
std::shared_ptr<GigeLoopbackServer> g_server;

char Upper(char c)
{
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

struct GigeToken {
    char letter = 0; // 0: not a GigE token
    bool mono = false;
    uint32_t leaveAfterFrames = 0;
};

// "gige", an optional "-" or ":", a model letter (or "M": a monochrome camera on model G's
// sensor), and optionally "/" with the number of frames after which the camera leaves the
// network (a fixed fault schedule for tests).
GigeToken ParseToken(std::string_view token)
{
    GigeToken t;
    if (token.size() < 5)
        return t;
    for (size_t i = 0; i < 4; ++i)
        if (Upper(token[i]) != "GIGE"[i])
            return t;
    std::string_view rest = token.substr(4);
    uint32_t leave = 0;
    if (const size_t slash = rest.find('/'); slash != std::string_view::npos) {
        const std::string_view digits = rest.substr(slash + 1);
        if (digits.empty() || digits.size() > 9)
            return t;
        for (char c : digits) {
            if (c < '0' || c > '9')
                return t;
            leave = leave * 10 + static_cast<uint32_t>(c - '0');
        }
        rest = rest.substr(0, slash);
    }
    if (rest.size() == 2 && (rest[0] == '-' || rest[0] == ':'))
        rest.remove_prefix(1);
    if (rest.size() != 1)
        return t;
    const char letter = Upper(rest[0]);
    if (letter == 'M') {
        t.letter = 'G';
        t.mono = true;
    } else if (letter < 'A' || letter > 'G') {
        return t;
    } else {
        t.letter = letter;
    }
    t.leaveAfterFrames = leave;
    return t;
}

// The GigE tokens of the setting, in order.
std::vector<GigeToken> GigeTokens(std::string_view setting)
{
    std::vector<GigeToken> tokens;
    size_t i = 0;
    while (i < setting.size()) {
        while (i < setting.size() &&
               (setting[i] == ',' || std::isspace(static_cast<unsigned char>(setting[i]))))
            ++i;
        size_t j = i;
        while (j < setting.size() && setting[j] != ',' &&
               !std::isspace(static_cast<unsigned char>(setting[j])))
            ++j;
        if (const GigeToken t = ParseToken(setting.substr(i, j - i)); t.letter != 0)
            tokens.push_back(t);
        i = j;
    }
    return tokens;
}

} // namespace

bool IsGigeToken(std::string_view token)
{
    return ParseToken(token).letter != 0;
}

std::string ParseEmulateGigeSetting(std::string_view setting)
{
    std::string letters;
    for (const GigeToken& t : GigeTokens(setting))
        letters += t.mono ? 'M' : t.letter;
    return letters;
}

std::shared_ptr<GigeLoopbackServer> InstallEmulatedGigeCameras(std::string_view setting)
{
    std::vector<GigeCameraSpec> specs;
    uint32_t serial = 1;
    for (const GigeToken& t : GigeTokens(setting)) {
        GigeCameraSpec spec;
        spec.letter = t.letter;
        spec.mono = t.mono;
        // A GigE camera says it sends 12-bit samples with an output-format flag that also asks
        // the library for the row correction its colour sensor's readout needs. The emulated
        // sensor reads out a plain mosaic, which that correction would turn into false colour,
        // so the colour cameras send 8-bit samples and the monochrome one its 12 bits.
        spec.deep = t.mono;
        // The colour cameras are microscope cameras with a ring light of four steps.
        spec.lightSourceSteps = t.mono ? 0 : 4;
        spec.serial = serial++;
        spec.fps = 25;
        spec.leaveAfterFrames = t.leaveAfterFrames;
        specs.push_back(spec);
    }
    std::shared_ptr<GigeLoopbackServer> server;
    if (!specs.empty())
        server = GigeLoopbackServer::Start(specs);
    std::lock_guard lock(g_mutex);
    g_server = server;
    if (server)
        gige::SetGigeAdapterOverride(server->Override(kEmulatedGigeMtu));
    else
        gige::SetGigeAdapterOverride(std::nullopt);
    return server;
}

} // namespace pelmora::emu
