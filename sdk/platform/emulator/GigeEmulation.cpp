// GigeEmulation: parsing the GigE part of PELMORA_EMULATE and starting those cameras.
#include "sdk/platform/emulator/GigeEmulation.h"

#include "sdk/device/gige/GigeAdapters.h"

#include <cctype>
#include <mutex>

namespace pelmora::emu {
namespace {

std::mutex g_mutex;
std::shared_ptr<GigeLoopbackServer> g_server;

char Upper(char c)
{
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// The model letter of a GigE token, or 0.
char GigeLetter(std::string_view token)
{
    if (token.size() < 5)
        return 0;
    for (size_t i = 0; i < 4; ++i)
        if (Upper(token[i]) != "GIGE"[i])
            return 0;
    std::string_view rest = token.substr(4);
    if (rest.size() == 2 && (rest[0] == '-' || rest[0] == ':'))
        rest.remove_prefix(1);
    if (rest.size() != 1)
        return 0;
    const char letter = Upper(rest[0]);
    return letter >= 'A' && letter <= 'G' ? letter : 0;
}

} // namespace

bool IsGigeToken(std::string_view token)
{
    return GigeLetter(token) != 0;
}

std::string ParseEmulateGigeSetting(std::string_view setting)
{
    std::string letters;
    size_t i = 0;
    while (i < setting.size()) {
        while (i < setting.size() &&
               (setting[i] == ',' || std::isspace(static_cast<unsigned char>(setting[i]))))
            ++i;
        size_t j = i;
        while (j < setting.size() && setting[j] != ',' &&
               !std::isspace(static_cast<unsigned char>(setting[j])))
            ++j;
        if (const char letter = GigeLetter(setting.substr(i, j - i)))
            letters += letter;
        i = j;
    }
    return letters;
}

std::shared_ptr<GigeLoopbackServer> InstallEmulatedGigeCameras(std::string_view setting)
{
    const std::string letters = ParseEmulateGigeSetting(setting);
    std::vector<GigeCameraSpec> specs;
    uint32_t serial = 1;
    for (char letter : letters) {
        GigeCameraSpec spec;
        spec.letter = letter;
        spec.serial = serial++;
        spec.fps = 25;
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
