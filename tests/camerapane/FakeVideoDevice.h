// FakeVideoDevice: the control calls of a kernel video device as a table of controls, with
// every write recorded, for the video-device camera interface and its panel.
#pragma once

#include "camerapane/VideoDeviceControl.h"

#include <QString>
#include <QStringList>

#include <linux/videodev2.h>

#include <map>
#include <set>

struct FakeVideoDevice {
    struct Control {
        TesvikControlRange range;
        int32_t value = 0;
        std::set<uint32_t> menu; // items a menu control offers
    };
    std::map<uint32_t, Control> controls;
    // The capture library's negative switch on the device's pictures.
    int32_t negative = 0;
    // "id=value" of every write the device accepted, in order (ids by name where known).
    QStringList writes;

    // A typical webcam: exposure 1..5000 (×100 µs, default 156) with manual and aperture
    // priority, gain 0..255 (default 32), exposure priority, white balance and flips.
    static FakeVideoDevice Webcam()
    {
        FakeVideoDevice d;
        d.controls[V4L2_CID_EXPOSURE_AUTO] = {{0, 3, 1, 3, 0}, 3, {1, 3}};
        d.controls[V4L2_CID_EXPOSURE_ABSOLUTE] = {{1, 5000, 1, 156, 0}, 156, {}};
        d.controls[V4L2_CID_GAIN] = {{0, 255, 1, 32, 0}, 64, {}};
        d.controls[V4L2_CID_EXPOSURE_AUTO_PRIORITY] = {{0, 1, 1, 0, 0}, 1, {}};
        d.controls[V4L2_CID_AUTO_WHITE_BALANCE] = {{0, 1, 1, 1, 0}, 1, {}};
        d.controls[V4L2_CID_WHITE_BALANCE_TEMPERATURE] = {{2800, 6500, 10, 4600, 0}, 4600, {}};
        d.controls[V4L2_CID_HFLIP] = {{0, 1, 1, 0, 0}, 0, {}};
        d.controls[V4L2_CID_VFLIP] = {{0, 1, 1, 0, 0}, 0, {}};
        return d;
    }

    static QString Name(uint32_t id)
    {
        switch (id) {
        case V4L2_CID_EXPOSURE_AUTO:
            return QStringLiteral("exposure_auto");
        case V4L2_CID_EXPOSURE_ABSOLUTE:
            return QStringLiteral("exposure_absolute");
        case V4L2_CID_GAIN:
            return QStringLiteral("gain");
        case V4L2_CID_AUTOGAIN:
            return QStringLiteral("autogain");
        case V4L2_CID_EXPOSURE_AUTO_PRIORITY:
            return QStringLiteral("exposure_priority");
        case V4L2_CID_AUTO_WHITE_BALANCE:
            return QStringLiteral("awb");
        case V4L2_CID_WHITE_BALANCE_TEMPERATURE:
            return QStringLiteral("wb_temperature");
        case V4L2_CID_HFLIP:
            return QStringLiteral("hflip");
        case V4L2_CID_VFLIP:
            return QStringLiteral("vflip");
        case V4L2_CID_BRIGHTNESS:
            return QStringLiteral("brightness");
        case V4L2_CID_CONTRAST:
            return QStringLiteral("contrast");
        case V4L2_CID_SATURATION:
            return QStringLiteral("saturation");
        case V4L2_CID_HUE:
            return QStringLiteral("hue");
        case V4L2_CID_GAMMA:
            return QStringLiteral("gamma");
        case V4L2_CID_SHARPNESS:
            return QStringLiteral("sharpness");
        default:
            return QString::number(id);
        }
    }
};

// The device's calls as the kernel answers them: unknown controls are E_NOTIMPL, values
// outside the range are refused, and neither the exposure time nor the white-balance
// temperature can be written while the device runs that itself.
class FakeVideoDeviceIo final : public DeviceControlIo {
public:
    explicit FakeVideoDeviceIo(FakeVideoDevice* device) : m_device(device) {}

    int32_t Query(uint32_t id, TesvikControlRange* range) override
    {
        auto it = m_device->controls.find(id);
        if (it == m_device->controls.end())
            return CameraResult::NotImpl;
        *range = it->second.range;
        return CameraResult::Ok;
    }
    bool HasMenuItem(uint32_t id, uint32_t index) override
    {
        auto it = m_device->controls.find(id);
        return it != m_device->controls.end() && it->second.menu.count(index) != 0;
    }
    int32_t Get(uint32_t id, int32_t* value) override
    {
        auto it = m_device->controls.find(id);
        if (it == m_device->controls.end())
            return CameraResult::NotImpl;
        *value = it->second.value;
        return CameraResult::Ok;
    }
    int32_t Put(uint32_t id, int32_t value) override
    {
        auto it = m_device->controls.find(id);
        if (it == m_device->controls.end())
            return CameraResult::NotImpl;
        const Control& c = it->second;
        if (value < c.range.minimum || value > c.range.maximum ||
            (!c.menu.empty() && c.menu.count(uint32_t(value)) == 0))
            return CameraResult::Fail;
        if (id == V4L2_CID_EXPOSURE_ABSOLUTE) {
            auto mode = m_device->controls.find(V4L2_CID_EXPOSURE_AUTO);
            if (mode != m_device->controls.end() && mode->second.value != V4L2_EXPOSURE_MANUAL)
                return CameraResult::Fail;
        }
        if (id == V4L2_CID_WHITE_BALANCE_TEMPERATURE) {
            auto awb = m_device->controls.find(V4L2_CID_AUTO_WHITE_BALANCE);
            if (awb != m_device->controls.end() && awb->second.value != 0)
                return CameraResult::Fail;
        }
        it->second.value = value;
        m_device->writes << QStringLiteral("%1=%2").arg(FakeVideoDevice::Name(id)).arg(value);
        return CameraResult::Ok;
    }

    int32_t GetNegative(int32_t* on) override
    {
        *on = m_device->negative;
        return CameraResult::Ok;
    }
    int32_t PutNegative(int32_t on) override
    {
        m_device->negative = on;
        m_device->writes << QStringLiteral("negative=%1").arg(on);
        return CameraResult::Ok;
    }

private:
    using Control = FakeVideoDevice::Control;
    FakeVideoDevice* m_device;
};
