// IspOperations: the camera ISP's register sequences.
#include "sdk/device/IspOperations.h"

#include "sdk/platform/DeviceLog.h"

#include <vector>

namespace pelmora {

namespace {
// Each operation turns its arguments into register writes or vendor requests and sends them
// through regs_ and its transport. Small settings go out as single writes, while level ranges, and
// rectangles on newer ISPs, are collected into register pairs and sent in bulk. Gamma tables
// bypass the registers and travel as data chunks. Sequences of several steps mostly stop at the
// first failure and return it; what was sent before stays sent. No lock is taken here.
constexpr uint16_t kAwbRectRegs[4] = {0x3200, 0x3400, 0x3600, 0x3800};
constexpr uint16_t kAeRectRegs[4] = {0x7200, 0x7400, 0x7600, 0x7800};
constexpr uint32_t kGammaChunkEntries = 1024;
constexpr uint32_t kMaxGammaBitDepth = 16;
} // namespace

HRESULT IspOperations::IspSetWB(const int32_t gains[3]) {
    if (DevRequestTraceOn())
        DevLog("%s: %d, %d, %d", "IspSetWB", gains[0], gains[1], gains[2]);
    else if (DevTraceOn())
        DevLog("%s", "IspSetWB");
    // The device applies the three gains together on the last write.
    regs_.WriteReg(0xD400, static_cast<uint16_t>(gains[0]));
    // The cast keeps the low 16 bits of a gain, so -1 would go out as 0xFFFF.
    regs_.WriteReg(0xD600, static_cast<uint16_t>(gains[1]));
    return regs_.WriteReg(0xD800, static_cast<uint16_t>(gains[2]));
}

HRESULT IspOperations::IspSetMatrix(const double m[9]) {
    for (int i = 0; i < 9; ++i) {
        // Coefficients go out one by one in the order of kIspMatrixRegisters. After a failure at
        // index 4, the first four are already written and the last four are not sent.
        const HRESULT hr = regs_.WriteReg(kIspMatrixRegisters[i], MatrixRegisterValue(m[i]));
        if (Failed(hr))
            return hr;
    }
    return HrOk;
}

HRESULT IspOperations::WriteRect(const uint16_t regs[4], uint16_t a, uint16_t b, uint16_t c,
                                 uint16_t d) {
    const std::array<RegisterPair, 4> pairs = RectPairs(regs, a, b, c, d);
    // ISP versions above 50 take all four registers in one bulk call; version 50 and below get one
    // write per register, where a failure can leave the rectangle partly written.
    if (ispVersion_ > 50)
        return regs_.WriteRegBulk(pairs);
    for (const RegisterPair& p : pairs) {
        const HRESULT hr = regs_.WriteReg(p.reg, p.value);
        if (Failed(hr))
            return hr;
    }
    return HrOk;
}

HRESULT IspOperations::IspSetAWBRect(uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
    if (DevErrorOn())
        DevLog("%s = %hu, %hu, %hu, %hu", "IspSetAWBRect", a, b, c, d);
    return WriteRect(kAwbRectRegs, a, b, c, d);
}

HRESULT IspOperations::IspSetAERect(uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
    if (DevTraceOn())
        DevLog("%s: %hu, %hu, %hu, %hu", "IspSetAERect", a, b, c, d);
    return WriteRect(kAeRectRegs, a, b, c, d);
}

HRESULT IspOperations::IspSetGamma(std::span<const uint16_t> table, uint32_t bitDepth) {
    // Must come before the shift, which is undefined from 32 on. The largest depth allowed gives
    // 65536 entries.
    if (bitDepth > kMaxGammaBitDepth)
        return HrInvalidArg;
    const uint32_t n = 1u << bitDepth;
    if (DevTraceOn())
        DevLog("%s: bitdepth = %u, n = %u", "IspSetGamma", bitDepth, n);
    const uint32_t chunks = (n + kGammaChunkEntries - 1) / kGammaChunkEntries;
    // The send loop reads whole chunks, so the table must fill the last one too: at depth 8 only
    // 256 entries count, yet 1024 must be present. Depth 12 needs 4096, exactly four chunks.
    if (table.size() < size_t{chunks} * kGammaChunkEntries)
        return HrInvalidArg;
    if ((DeviceLogFlags() & DeviceLogBit::Lut) != 0 && DevTraceOn()) {
        // Prints full groups of eight, so a depth below 3 logs no entries.
        for (uint32_t i = 0; i + 8 <= n; i += 8) {
            DevLog("%s: [%u] = %hu, [%u] = %hu, [%u] = %hu, [%u] = %hu, [%u] = %hu, [%u] = %hu, "
                   "[%u] = %hu, [%u] = %hu",
                   "IspSetGamma", i, table[i], i + 1, table[i + 1], i + 2, table[i + 2], i + 3,
                   table[i + 3], i + 4, table[i + 4], i + 5, table[i + 5], i + 6, table[i + 6],
                   i + 7, table[i + 7]);
        }
    }
    std::vector<uint8_t> bytes(kGammaChunkEntries * 2);
    for (uint32_t offset = 0; offset < n; offset += kGammaChunkEntries) {
        for (uint32_t i = 0; i < kGammaChunkEntries; ++i) {
            const uint16_t v = table[offset + i];
            // Low byte first, whatever the byte order of the host.
            bytes[2 * i] = static_cast<uint8_t>(v);
            bytes[2 * i + 1] = static_cast<uint8_t>(v >> 8);
        }
        // The last field moves by half the entry offset: the chunk at entry 1024 goes to 0x2400.
        // The highest offset, 64512, gives 0xA000, which still fits 16 bits.
        const VendorRequest req{kHostToDevice, kReqGammaChunk, 0,
                                static_cast<uint16_t>(0x2200 + offset / 2)};
        const HRESULT hr = regs_.Transport().VenReq(
            req, bytes.data(), static_cast<uint32_t>(bytes.size()), nullptr, true);
        // Chunks before the failed one have already been sent, so the table must be sent again
        // from the start to be whole.
        if (Failed(hr))
            return hr;
    }
    return HrOk;
}

HRESULT IspOperations::Pause(bool on) {
    // Older revisions are sent nothing, and HrFalse lets the caller tell this from a request that
    // went out.
    if (regs_.Transport().Revision() < kRevisionOutWrites)
        return HrFalse;
    if (DevTraceOn())
        DevLog("%s: %d", "Pause", on ? 1 : 0);
    const VendorRequest req{kHostToDevice, kReqPause, 0, static_cast<uint16_t>(on ? 1 : 0)};
    return regs_.Transport().VenReq(req, nullptr, 0, nullptr, true);
}

HRESULT IspOperations::DdrFlush() {
    DeviceTransport& t = regs_.Transport();
    if (DevTraceOn())
        DevLog("%s", "DdrFlush");
    // The flush command runs between setting this register to 1 and setting it back to 0. The
    // order and the pauses belong to the sequence, and a failed step returns at once without the
    // later ones.
    HRESULT hr = regs_.WriteReg(0xB200, 1);
    if (Failed(hr))
        return hr;
    // This Pause belongs to the transport and is not the Pause(bool) of this class.
    t.Pause(1);
    hr = regs_.Command(kReqDdrFlush, 0, 0);
    if (Failed(hr))
        return hr;
    t.Pause(30);
    hr = regs_.WriteReg(0xB200, 0);
    if (Failed(hr))
        return hr;
    t.Pause(1);
    return HrOk;
}

HRESULT IspOperations::DdrRealtime(bool on) {
    if (DevTraceOn())
        DevLog("%s: %s", "DdrRealtime", on ? "true" : "false");
    return regs_.WriteReg(0xB000, on ? 1 : 0);
}

HRESULT IspOperations::Reload(uint8_t triggerMode) {
    // The register first goes to 0 in every mode. Trigger mode 0 ends there with this write's
    // result; other modes raise it to 1 again, so the two writes must keep their order.
    const HRESULT hr = regs_.WriteReg(0xB400, 0);
    if (Failed(hr) || triggerMode == 0)
        return hr;
    return regs_.WriteReg(0xB400, 1);
}

HRESULT IspOperations::ReadSequencerOnOff(bool* on) {
    uint16_t v = 0;
    const HRESULT hr = regs_.ReadReg(0xEA50, &v);
    // Only bit 0 counts. After a failed read the output keeps its old value, and a null pointer is
    // accepted.
    if (Succeeded(hr) && on != nullptr)
        *on = (v & 1) != 0;
    return hr;
}

HRESULT IspOperations::WriteSequencerNumber(uint16_t n) {
    // The register holds one less than the number: 5 is written as 4. n must be at least 1, since
    // 0 would wrap to 0xFFFF.
    return regs_.WriteReg(0xEC51, static_cast<uint16_t>(n - 1));
}

HRESULT IspOperations::WriteTestPattern(uint16_t n) {
    return regs_.WriteReg(0x1C00, n);
}

HRESULT IspOperations::EnableLevelRange(uint16_t on) {
    if (DevTraceOn())
        DevLog("%s: %d", "bEnableLevelRange", static_cast<int>(on));
    const RegisterPair pair{0x4000, static_cast<uint16_t>(on & 0xFF)};
    // The pair is a local passed by address, which is enough as the span is used during this call.
    return regs_.WriteRegBulk(std::span<const RegisterPair>(&pair, 1));
}

HRESULT IspOperations::WriteLevelRange(uint16_t mode, LevelRangeRect rect, const uint16_t* low,
                                       const uint16_t* high, uint32_t width, uint32_t height,
                                       uint32_t align, uint64_t extra) {
    // All 17 pairs are worked out before anything is sent, so the log below shows exactly what the
    // bulk write gets.
    const std::array<RegisterPair, 17> pairs =
        LevelRangePairs(mono_, mode, low, high, rect, width, height, align, extra);
    if (DevVerboseOn()) {
        for (uint32_t i = 0; i < pairs.size(); ++i)
            DevLog("%s: arr[%u] = %04x, %hu", "bWriteLevelRange", i, pairs[i].reg, pairs[i].value);
    }
    return regs_.WriteRegBulk(pairs);
}

} // namespace pelmora
