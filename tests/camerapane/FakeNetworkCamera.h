// FakeNetworkCamera: a network camera as the panels see it through the camera interface: a
// device record filled by the test, parameter values kept per id, and the library's checks
// (a disabled or out-of-range parameter is refused). Every call is recorded.
#pragma once

#include "platform/varnest/VarnestDeviceRecord.h"
#include "tests/camerapane/FakeCameraControl.h"

#include <map>

class FakeNetworkCamera : public FakeCameraControl {
public:
    NetworkDeviceRecord record{};
    std::map<uint32_t, int32_t> para;

    FakeNetworkCamera()
    {
        for (NetworkParamEntry& e : record.params)
            e = NetworkParamEntry{1, 0, 0, 0};
    }
    // Makes a parameter adjustable with its range and default, and sets it to the default.
    FakeNetworkCamera& Offer(uint32_t id, int32_t minimum, int32_t maximum, int32_t def)
    {
        record.params[id] = NetworkParamEntry{0, minimum, maximum, def};
        para[id] = def;
        return *this;
    }

    int32_t get_Para(uint32_t id, int32_t* value) override
    {
        if (!log(QStringLiteral("get_Para(%1)").arg(id)))
            return CameraResult::NotImpl;
        const auto it = para.find(id);
        if (it == para.end())
            return CameraResult::Fail;
        *value = it->second;
        return CameraResult::Ok;
    }
    int32_t put_Para(uint32_t id, int32_t value) override
    {
        if (!log(QStringLiteral("put_Para(%1,%2)").arg(id).arg(value)))
            return CameraResult::NotImpl;
        if (id < NetworkParamCount) {
            const NetworkParamEntry& e = record.params[id];
            if (e.disabled || value < e.minimum || value > e.maximum)
                return CameraResult::Fail;
        }
        para[id] = value;
        return CameraResult::Ok;
    }
    const void* get_Device() override { return &record; }

    // Only the writes of parameters, in order.
    QStringList puts() const { return callsStartingWith(QStringLiteral("put_Para")); }
};
