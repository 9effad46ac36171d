// PresetParams: copies between the pipeline's parameter block and bytes 256..415 of a record.
#include "sdk/api/pipebind/PresetParams.h"

#include <algorithm>
#include <cstring>

namespace pelmora {

// Translates between the pipeline's live parameter block and the fixed byte layout of a stored
// preset record, with one function for each direction. The two lists of assignments must stay
// mirror images, because a field added to one alone would be lost on a save and reload.
// ParamsToRecord fills a record supplied by the caller and leaves its name, its reserved bytes and
// the camera settings from frameRateLevel on as they were. RecordToParams starts from a zeroed
// block instead. Neither one checks ranges.
void ParamsToRecord(const pel::PlParams& p, PresetRecord& r)
{
    r.pipelineByte0 = p.stageMask;
    r.aeTarget = p.aeTarget;
    r.aeGain = p.expoGain;
    r.aeEnable = static_cast<int32_t>(p.aeEnable);
    r.exposureTime = p.expoTime;
    r.hue = p.hue;
    r.saturation = p.saturation;
    r.brightness = p.brightness;
    r.contrast = p.contrast;
    r.gamma = p.gamma;
    r.monochrome = p.monochrome;
    r.aePercent = p.aePercent;
    r.videoDemosaic = p.videoDemosaic;
    r.stillDemosaic = p.stillDemosaic;
    r.mirror = p.mirrorDirection;
    r.antiShutter = p.antiShutterEffect;
    r.wbTemp = static_cast<int32_t>(p.wbTemp);
    r.wbTint = static_cast<int32_t>(p.wbTint);
    std::copy(p.levelLow, p.levelLow + 4, r.levelLow);
    std::copy(p.levelHigh, p.levelHigh + 4, r.levelHigh);
    std::copy(p.aeRect, p.aeRect + 4, r.aeRect);
    std::copy(p.awbRect, p.awbRect + 4, r.awbRect);
    // Bytes 88..95 of the block: the vignetting switch and the padding after it.
    std::memset(r.pipelineBytes88, 0, sizeof r.pipelineBytes88);
    // Has to follow the memset, which would wipe the switch. The other seven bytes stay zero, so
    // no stale data reaches a stored record.
    r.pipelineBytes88[0] = p.vignetEnable;
    r.vignetAmount = p.vignetAmount;
    r.vignetMidPoint = p.vignetMidPoint;
    r.lightFrequency = p.lightFrequency;
    r.pipelineFlags = p.options;
    std::copy(p.abbRect, p.abbRect + 4, r.abbRect);
    // The block's three blackLevel values go to blackBalance. The record's own blackLevel, at
    // offset 422, is a separate camera setting and is not touched here.
    std::copy(p.blackLevel, p.blackLevel + 3, r.blackBalance);
    r.aePolicy = p.aePolicy;
    r.aeThreshold = static_cast<int32_t>(p.aeThreshold);
}

pel::PlParams RecordToParams(const PresetRecord& r)
{
    pel::PlParams p{};
    p.stageMask = r.pipelineByte0;
    p.aeTarget = r.aeTarget;
    p.expoGain = r.aeGain;
    p.aeEnable = static_cast<uint32_t>(r.aeEnable);
    p.expoTime = r.exposureTime;
    p.hue = r.hue;
    p.saturation = r.saturation;
    p.brightness = r.brightness;
    p.contrast = r.contrast;
    p.gamma = r.gamma;
    p.monochrome = r.monochrome;
    p.aePercent = r.aePercent;
    p.videoDemosaic = r.videoDemosaic;
    p.stillDemosaic = r.stillDemosaic;
    p.mirrorDirection = r.mirror;
    p.antiShutterEffect = r.antiShutter;
    p.wbTemp = static_cast<uint32_t>(r.wbTemp);
    p.wbTint = static_cast<uint32_t>(r.wbTint);
    std::copy(r.levelLow, r.levelLow + 4, p.levelLow);
    std::copy(r.levelHigh, r.levelHigh + 4, p.levelHigh);
    std::copy(r.aeRect, r.aeRect + 4, p.aeRect);
    std::copy(r.awbRect, r.awbRect + 4, p.awbRect);
    // Only byte 0 of the eight is read back, matching what ParamsToRecord stores.
    p.vignetEnable = r.pipelineBytes88[0];
    p.vignetAmount = r.vignetAmount;
    p.vignetMidPoint = r.vignetMidPoint;
    p.lightFrequency = r.lightFrequency;
    p.options = r.pipelineFlags;
    std::copy(r.abbRect, r.abbRect + 4, p.abbRect);
    std::copy(r.blackBalance, r.blackBalance + 3, p.blackLevel);
    p.aePolicy = r.aePolicy;
    // Keeps the low eight bits only, so a stored -1 arrives as 255 and 0x105 arrives as 5.
    p.aeThreshold = static_cast<uint32_t>(r.aeThreshold) & 0xFF;
    return p;
}

} // namespace pelmora
