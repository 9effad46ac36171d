// EmulatedCameraModels: how each model's registers set the emulated stream, frame size, exposure
// and gain.
#include "sdk/platform/emulator/EmulatedCamera.h"

#include <algorithm>
#include <cmath>

namespace pelmora::emu {
namespace {

// Joins three registers into one 17-bit count: eight bits, eight bits, then a single top bit. The
// masks drop whatever else the registers hold. For example low 0x34, mid 0x12 and high 1 give
// 0x11234, which is 70196.
uint32_t Bits17(uint16_t low, uint16_t mid, uint16_t high)
{
    return (low & 0xFFu) | (mid & 0xFFu) << 8 | (high & 1u) << 16;
}

} // namespace

bool EmulatedCamera::ModelStreaming() const
{
    // Each letter has its own evidence of a running stream. 'G' needs two registers to agree, one
    // in the camera and one in the sensor. A letter not listed here, such as 'D', counts as
    // streaming whatever its registers hold.
    switch (profile_.letter) {
    case 'A':
        return sensor_[0x3000] == 0;
    case 'B':
        return cam_[0x0A00] == 1;
    case 'C':
        return cam_[0x0A00] == 0xFFFF;
    case 'E':
    case 'F':
        return (cam_[0x301A] & 0x4) != 0;
    case 'G':
        return cam_[0x0A00] != 0 && sensor_[0x3000] == 0;
    default:
        return true;
    }
}

FrameLayout EmulatedCamera::ModelLayout() const
{
    FrameLayout l;
    const uint32_t mode = Mode();
    // A mode above 2 reads the third entry, so the index stays within the three modes used here.
    const ModelResolutionEntry& res = profile_.resolutions[std::min<uint32_t>(mode, 2)];
    l.width = res.width;
    l.height = res.height;
    l.bin = res.ratio;
    // A reduced mode that reads less than the whole binned sensor sees its middle.
    const uint32_t binnedW = profile_.resolutions[0].width / res.ratio;
    const uint32_t binnedH = profile_.resolutions[0].height / res.ratio;
    // Centres the readout: a binned width of 1000 with 800 read gives left 100. The comparison
    // comes first because the values are unsigned and a wider mode would wrap round to a huge
    // offset.
    l.left = binnedW > res.width ? (binnedW - res.width) / 2 : 0;
    l.top = binnedH > res.height ? (binnedH - res.height) / 2 : 0;
    const bool deep = cam_[0x0200] != 0 && profile_.bitDepth > 8;
    l.bytesPerPixel = deep ? 2 : 1;
    l.bitDepth = deep ? profile_.bitDepth : 8;
    switch (profile_.letter) {
    case 'A':
    case 'B':
        l.trailer = {4, false, 0, 0, 1.0};
        break;
    case 'C':
        // The FPGA version chooses the trailer's size and layout, and within this range also the
        // time stamp scale: 1279 gives 85.092 units per microsecond, 1280 gives 98.18.
        if (fpga_ >= 513 && fpga_ <= 4095) {
            l.trailer = {60, true, 4, 12, 1.0};
            l.timeUnitsPerUs = fpga_ < 1280 ? 85.092 : 98.18;
        } else {
            l.trailer = {52, false, 0, 0, 1.0};
        }
        l.ispStats = true;
        break;
    case 'D':
        // kRevision is the constant 0x0110, or 272, so this model's frames carry one extra byte
        // after the pixels.
        l.extraBytes = kRevision > 2 ? 1 : 0;
        break;
    case 'E': {
        const uint32_t w = bridge_[10020] | bridge_[10021] << 8;
        const uint32_t h = bridge_[10022] | bridge_[10023] << 8;
        // The window is taken only when both sizes are non-zero and fit the mode; otherwise both
        // stay at the mode's own size. Each size comes as a low and a high byte: 0x80 and 0x07
        // make 0x0780, or 1920.
        if (w > 0 && h > 0 && w <= res.width && h <= res.height) {
            l.width = w;
            l.height = h;
        }
        // The window's start comes from the sensor (mirrored horizontally),
        // in sensor pixels of the mode's scale.
        const auto origin = [mode](uint16_t start) -> uint32_t {
            // A start of 104 becomes 100 in mode 0, 50 in mode 1 and 25 in the others. Starts
            // below 4 give 0, as the unsigned subtraction would wrap.
            if (mode == 0)
                return start >= 4 ? start - 4u : 0u;
            if (mode == 1)
                return start >= 4 ? (start - 4u) / 2 : 0u;
            return start >= 4 ? start / 4u - 1 : 0u;
        };
        const uint32_t x = origin(cam_[0x0344]);
        // Mirroring counts the start from the other edge: in a mode 1920 wide, x = 100 and a width
        // of 800 give left 1020. A window reaching past the edge gets 0 instead of wrapping.
        l.left = x + l.width <= res.width ? res.width - x - l.width : 0;
        l.top = origin(cam_[0x0346]);
        l.bridgeZlp = true;
        break;
    }
    case 'F':
        // The width register counts groups of four pixels, so 480 means 1920. Both registers must
        // be set before either is used, and the mode's size caps the result.
        if (cam_[0xA200] != 0 && cam_[0xA400] != 0) {
            l.width = std::min<uint32_t>(cam_[0xA200] * 4u, res.width);
            l.height = std::min<uint32_t>(cam_[0xA400], res.height);
        }
        l.trailer = {static_cast<uint32_t>(fpga_ >= 1281 && fpga_ <= 4095 ? 52 : 4), false, 0, 0,
                     1.0};
        break;
    case 'G': {
        if (cam_[0xA200] != 0 && cam_[0xA400] != 0) {
            l.width = std::min<uint32_t>(cam_[0xA200] * 4u, res.width);
            l.height = std::min<uint32_t>(cam_[0xA400], res.height);
        }
        // Mode 0 takes 13-bit starts from the sensor, with the horizontal one mirrored. The other
        // modes take theirs from the camera registers, less a fixed margin: 26 in 0xA600 gives 26
        // * 4 - 4 = 100 pixels, 56 in 0xA800 gives row 50.
        if (mode == 0) {
            const uint32_t hstart = (sensor_[0x303C] & 0xFF) | (sensor_[0x303D] & 0x1F) << 8;
            l.left = hstart + l.width <= res.width ? res.width - hstart - l.width : 0;
            l.top = (sensor_[0x3044] & 0xFF) | (sensor_[0x3045] & 0x1F) << 8;
        } else {
            l.left = cam_[0xA600] >= 1 ? cam_[0xA600] * 4u - 4u : 0u;
            l.top = cam_[0xA800] >= 6 ? cam_[0xA800] - 6u : 0u;
        }
        l.trailer = {68, true, 20, 12, 1.0};
        l.timeUnitsPerUs = 100.0;
        l.ispStats = true;
        break;
    }
    default:
        break;
    }
    return l;
}

double EmulatedCamera::ModelExposureUs() const
{
    const uint32_t mode = Mode();
    switch (profile_.letter) {
    case 'A': {
        const uint32_t frame = Bits17(sensor_[0x302C], sensor_[0x302D], sensor_[0x302E]);
        const uint32_t shutter = Bits17(sensor_[0x3034], sensor_[0x3035], sensor_[0x3036]);
        const uint32_t ll = (sensor_[0x302F] & 0xFF) | (sensor_[0x3030] & 0xFF) << 8;
        // The exposure runs from the shutter line to the frame's end. A shutter at or past the end
        // gives zero, since the unsigned difference would wrap.
        const double lines = frame > shutter ? frame - shutter : 0;
        // The mode factors come to 1, 1 and 3 for modes 0, 1 and 2. With 1000 lines of length 546,
        // modes 0 and 1 give 10000 microseconds and mode 2 gives 30000.
        return lines / (mode == 1 ? 2.0 : 1.0) * (mode + 1.0) * ll / 54.6;
    }
    case 'B':
    case 'C': {
        const uint32_t frame = uint32_t{cam_[0x4000]} << 16 | cam_[0x5000];
        const uint32_t shutter = (sensor_[0x0B] & 0xFF) | (sensor_[0x0C] & 0xFF) << 8;
        const double ll = cam_[0x8000];
        const double lines = frame > shutter ? frame - shutter : 0;
        if (profile_.letter == 'B')
            return lines * ll / 24.0;
        static const double offsets[] = {209, 157, 135};
        // The offset is in clocks and is added before the division: in mode 0, lines * ll = 47791
        // gives 48000 / 48 = 1000 microseconds. Zero lines therefore still give a few
        // microseconds.
        return (lines * ll + offsets[std::min<uint32_t>(mode, 2)]) / 48.0;
    }
    case 'D': {
        const uint32_t lines = (cam_[8] & 0xFu) << 16 | cam_[9];
        const uint32_t multiplier = cam_[17] >> 8;
        // The pixel clock follows the PLL multiplier.
        double clock = 96;
        // A multiplier not listed keeps the clock at 96.
        switch (multiplier) {
        case 54:
            clock = 78;
            break;
        case 56:
            clock = 81;
            break;
        case 58:
            clock = 87;
            break;
        case 60:
            clock = 90;
            break;
        case 62:
            clock = 93;
            break;
        default:
            break;
        }
        const bool skip = cam_[34] == 1 || cam_[34] == 3;
        // Mode 0 ignores the skip setting. In mode 1 without skipping, 960 lines at clock 96 give
        // 960 * 3200 / 96 = 32000 microseconds.
        const double ll = mode == 0   ? 3460
                          : mode == 1 ? (skip ? 2520 : 3200)
                                      : (skip ? 1840 : 3840);
        return lines * ll / clock;
    }
    case 'E':
        // The cast makes the product a double, so two large 16-bit registers cannot overflow an
        // int.
        return static_cast<double>(cam_[0x3012]) * cam_[0x300C] / 191.325;
    case 'F':
        return static_cast<double>(cam_[0x3012]) * cam_[0x300C] / 534.0;
    case 'G': {
        const uint32_t clocks = uint32_t{cam_[0xEC05]} << 16 | cam_[0xEC06];
        return clocks / 34.783;
    }
    default:
        return profile_.exposureDefault;
    }
}

double EmulatedCamera::ModelGainPercent() const
{
    switch (profile_.letter) {
    case 'A': {
        const uint32_t v = (sensor_[0x301F] & 0xFF) | (sensor_[0x3020] & 1) << 8;
        // The 9-bit value counts tenths of a decibel above a fixed 3 dB: 0 gives about 99.5
        // percent, and 200 adds 20 dB, ten times as much.
        return std::pow(10.0, (v / 10.0 + 3.0) / 20.0) / 0.0142;
    }
    case 'B':
    case 'C': {
        const uint32_t v = (sensor_[9] & 0xFF) | (sensor_[10] & 7) << 8;
        // 1024 gives 204800 / 1024 = 200 percent. The cap at 2047 keeps the divisor at 1 or more.
        return 204800.0 / (2048.0 - std::min<uint32_t>(v, 2047));
    }
    case 'D': {
        // Register values below 256 read as code 12, which is 100 percent. Codes from 64 up count
        // double from zero again, so 70 also becomes 12.
        const uint32_t code = cam_[43] >= 256 ? cam_[43] - 256u : 12u;
        const uint32_t c = code >= 64 ? (code - 64) * 2 : code;
        return c * 100.0 / 12.0;
    }
    case 'E': {
        const uint16_t v = cam_[0x305E];
        // Values up to 8192 give 100 percent, and the next 15 rise in small steps: 8200 gives 148
        // percent.
        if (v < 8208)
            return (1.0 + (v >= 8192 ? v - 8192 : 0) / 16.6667) * 100.0;
        if (v == 8208)
            return 200.0;
        // The division by 128 is an integer one, so neighbouring values share a gain: 16400 gives
        // 128 / 32, or 400 percent.
        return ((v - 16) / 128) / 32.0 * 100.0;
    }
    case 'F': {
        const uint16_t v = cam_[0x305E];
        // The low seven bits choose the divisor and the rest multiply it. Multiplier 64 with code
        // 10 gives b = 200, or 400 in a reduced mode, hence about 155 or 336 percent. The floor of
        // 100 holds for small products.
        const uint32_t multiplier = v >> 7, code = v & 0x7F;
        const double divisor = code == 9 ? 100 : code == 10 ? 200 : code == 14 ? 300 : 400;
        double b = multiplier * divisor / 64.0;
        if (Mode() != 0)
            b *= 2;
        return std::max(100.0, (b - 30.0) * 10.0 / 11.0);
    }
    case 'G': {
        const uint32_t v = (sensor_[0x3084] & 0xFF) | (sensor_[0x3085] & 7) << 8;
        // Zero gives 100 percent and 20 about 200.
        return 100.0 * std::pow(10.0, v / 66.6667);
    }
    default:
        return 100.0;
    }
}

} // namespace pelmora::emu
