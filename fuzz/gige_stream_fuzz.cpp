// Fuzz target: datagrams from a GigE camera: stream packets and announcements through frame
// reassembly into a front buffer (one by one into slots, and in batches with payloads received
// into lent buffers), and the command channel's and stream's decoders.
#include "sdk/device/gige/CommandWire.h"
#include "sdk/device/gige/EngineWaker.h"
#include "sdk/device/gige/FrameAssembler.h"
#include "sdk/device/gige/GImpl.h"
#include "sdk/device/gige/StreamWire.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using namespace pelmora;
using namespace pelmora::gige;

namespace {

// A camera of 16 x 8 pixels with a trailer whose items reach to its edges.
std::shared_ptr<GCam> Camera()
{
    GCamInfo info;
    info.kind = 1;
    info.id = "FUZZ";
    info.model = "FUZZ";
    info.ip = "127.0.0.1";
    info.commandPort = 9;
    info.trailerSize = 8;
    info.trailerItems = {{0, 8}, {1, 4}, {2, 2}, {3, 1}, {4, 400}, {9, 2}};
    info.resolutions = {{16, 8, 1, 1, 1}};
    info.capabilities = {{11, 1, 10, 5}};
    AdapterRecord adapter;
    adapter.address = MakeSockaddr("127.0.0.1", 0);
    return std::make_shared<GCam>(adapter, 16, 64, info, nullptr, nullptr);
}

struct Sink : AssemblerSink {
    GImpl* device = nullptr;
    bool lend = false;
    std::vector<std::vector<uint8_t>> pool = std::vector<std::vector<uint8_t>>(6);
    std::vector<bool> out = std::vector<bool>(6, false);
    bool TakeTarget(FrameTarget& t) override
    {
        for (uint32_t i = 0; lend && i < pool.size(); ++i) {
            if (!out[i]) {
                out[i] = true;
                pool[i].assign(32 * 64, 0);
                t = {pool[i].data(), pool[i].size(), i};
                return true;
            }
        }
        return false;
    }
    void GiveTarget(const FrameTarget& t) override { Return(t); }
    void Return(const FrameTarget& t)
    {
        if (t.id >= out.size() || !out[t.id] || t.data != pool[t.id].data())
            std::abort(); // a buffer that was not out came back
        out[t.id] = false;
    }
    void RequestResend(uint32_t fno, uint32_t first, uint32_t last) override
    {
        if (first > last || fno == 0)
            std::abort();
    }
    void Deliver(uint32_t fno, std::span<GigePacket* const> packets,
                 const FrameTarget* target) override
    {
        for (const GigePacket* p : packets)
            if (p == nullptr)
                std::abort();
        device->onframe(fno, packets, nullptr);
        if (target != nullptr)
            Return(*target);
    }
    void Acknowledge(uint32_t) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::shared_ptr<GCam> camera = Camera();
    static GImpl device(camera, nullptr);
    static std::vector<uint8_t> buffer;
    if (size < 2)
        return 0;
    // First byte: header kind, wait percent and the buffer the camera object offers.
    const uint32_t header = (data[0] & 1) ? 18 : 16;
    const uint64_t capacity = 128 + (data[0] >> 1) * 4;
    device.Open(
        [&](GigeFrameBuffer& b) {
            buffer.assign(capacity, 0);
            b.data = buffer.data();
            b.capacity = capacity;
            b.pixelFormat = data[1] & 0x0F;
            b.roi = (data[1] & 0x10) != 0;
            b.rect = {0, 0, data[1] >> 5, 4};
            return true;
        },
        [](bool, GigeFrameBuffer&) {});
    // The same datagrams twice: one by one into slots, then in batches of up to eight read
    // the way the kernel scatters them, headers into slots and payloads into lent buffers.
    for (const bool lend : {false, true}) {
        Sink sink;
        sink.device = &device;
        sink.lend = lend;
        auto a = FrameAssembler::Create(header, header + 64, 32, sink);
        a->SetWaitPercent(data[1] & 0x80 ? 100 : data[1] & 3);
        std::vector<ReceivedDatagram> batch;
        const auto takeIn = [&] {
            a->OnBatch(batch);
            batch.clear();
        };
        // The rest: datagrams, each a length byte and that many bytes.
        size_t at = 2;
        while (at < size) {
            const size_t n = std::min<size_t>(data[at], size - at - 1);
            const std::span<const uint8_t> d(data + at + 1, n);
            at += 1 + n;
            if (!lend) {
                (void)DecodeCameraDatagram(d);
                (void)DecodeHostCommand(d);
                (void)DecodeStreamControl(d);
            }
            if (lend && batch.empty())
                a->BeginBatch();
            const int32_t slot = a->TakeSlot();
            if (slot < 0)
                std::abort(); // every slot comes back once its frame is done
            const size_t room = a->SlotSize() - kSlotExtra;
            const size_t copied = std::min(room, n);
            if (!lend) {
                std::memcpy(a->SlotData(slot), d.data(), copied);
                a->OnDatagram(slot, static_cast<uint32_t>(copied));
                continue;
            }
            ReceivedDatagram r;
            r.slot = slot;
            r.length = static_cast<uint32_t>(copied);
            r.place = a->NextPlace();
            if (r.place.data != nullptr) {
                const size_t head = std::min<size_t>(copied, a->HeaderSize());
                std::memcpy(a->SlotData(slot), d.data(), head);
                std::memcpy(r.place.data, d.data() + head, copied - head);
            } else {
                std::memcpy(a->SlotData(slot), d.data(), copied);
            }
            batch.push_back(r);
            if (batch.size() == 8)
                takeIn();
        }
        if (!batch.empty())
            takeIn();
        a->Flush();
        for (const bool o : sink.out)
            if (o)
                std::abort(); // a lent buffer never came back
    }
    return 0;
}
