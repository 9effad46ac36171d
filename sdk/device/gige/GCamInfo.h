// GCamInfo: a GigE camera's fixed description, as its discovery answer gives it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pelmora::gige {

// A value the camera appends behind every frame, found `offsetFromEnd` bytes
// before the end of the frame's data.
struct GigeTrailerItem {
    uint16_t kind = 0;
    int16_t offsetFromEnd = 0;
    bool operator==(const GigeTrailerItem&) const = default;
};

struct GigeResolution {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bin = 0;
    uint32_t factor = 0;
    uint16_t maxFrameRate = 0; // the highest frame-rate level at this resolution
    bool operator==(const GigeResolution&) const = default;
};

// A camera feature that can be set, by command id, with its range and value.
struct GigeCapability {
    uint32_t id = 0;
    uint32_t min = 0;
    uint32_t max = 0;
    uint32_t value = 0;
    bool operator==(const GigeCapability&) const = default;
};

// Bits of GCamInfo::features.
namespace GigeFeature {
constexpr uint32_t ToneCurve = 0x1;
constexpr uint32_t NoIspGamma = 0x2;
constexpr uint32_t DeviceIsp = 0x8;
constexpr uint32_t CapabilityA = 0x10;
constexpr uint32_t IoFeature = 0x20;
} // namespace GigeFeature

constexpr uint8_t kBayerMono = 4;

struct GCamInfo {
    uint8_t kind = 0; // 1 for every usable answer
    std::array<uint8_t, 6> mac{};
    uint16_t trailerMagic = 0;
    std::string id;
    std::string serial;
    std::string name;
    std::string productionDate;
    uint8_t reserved8 = 0;
    std::string ip; // dotted text; mask and gateway are kept, not used
    std::string mask;
    std::string gateway;
    uint64_t flags = 0; // the model flag word
    uint32_t features = 0;
    float pixelSizeX = 0;
    float pixelSizeY = 0;
    uint8_t ioCount = 0;
    uint8_t bayer = 0;
    uint8_t headerKind = 0; // 0: 16-byte stream header, 1: 18-byte
    std::array<uint16_t, 3> balance{};
    std::array<double, 9> colorMatrix{};
    uint16_t commandPort = 0;
    uint16_t streamPort = 0;
    std::array<uint8_t, 32> reserved32{};
    std::string model;
    std::string displayModel;
    std::string fwVersion;
    std::string hwVersion;
    std::string fpgaVersion;
    std::array<uint16_t, 4> roiStep{}; // x0, y0, width, height steps
    std::array<uint16_t, 2> roiMin{};  // width, height (0: none)
    uint32_t vblank = 0;
    uint32_t clock = 0;
    uint32_t reserved = 0;
    std::array<uint32_t, 3> modelInts{};
    uint32_t trailerSize = 0;
    std::vector<GigeTrailerItem> trailerItems;
    std::vector<GigeResolution> resolutions;
    std::vector<GigeCapability> capabilities;

    // The capability of that command id, or null when the camera has none.
    const GigeCapability* Capability(uint32_t capabilityId) const
    {
        for (const GigeCapability& c : capabilities)
            if (c.id == capabilityId)
                return &c;
        return nullptr;
    }
    bool Has(uint32_t capabilityId) const { return Capability(capabilityId) != nullptr; }
    uint32_t ValueOf(uint32_t capabilityId) const
    {
        const GigeCapability* c = Capability(capabilityId);
        return c ? c->value : 0;
    }
    uint32_t MaxOf(uint32_t capabilityId) const
    {
        const GigeCapability* c = Capability(capabilityId);
        return c ? c->max : 0;
    }
    uint32_t MinOf(uint32_t capabilityId) const
    {
        const GigeCapability* c = Capability(capabilityId);
        return c ? c->min : 0;
    }
};

} // namespace pelmora::gige
