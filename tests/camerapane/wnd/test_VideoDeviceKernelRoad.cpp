// The video-device panels (exposure, colour adjustment, mains frequency, white balance) driven
// down to the kernel's control calls: the calls are answered from the control table a UVC webcam reports,
// so the ioctl records, their flags and the panels' use of them meet as they do on a device.
// Where the machine has a capture device (a vivid or v4l2loopback node, or a webcam), the same
// panels are also driven on it.
#include "camerapane/VideoDeviceControl.h"
#include "camerapane/wnd/CameraExposureUvcDlg.h"
#include "camerapane/wnd/CameraHSBDlgs.h"
#include "camerapane/wnd/CameraLsDlgs.h"
#include "camerapane/wnd/CameraNetWhiteBalanceDlgs.h"
#include "camerapane/wnd/CameraPane.h"
#include "camerapane/wnd/CameraWBUvcDlg.h"
#include "platform/i18n/I18n.h"
#include "platform/i18n/NumberText.h"
#include "platform/tesvik/V4l2ControlIo.h"
#include "platform/tesvik/V4l2Source.h"
#include "platform/win/MessageWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QStringList>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/videodev2.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <memory>
#include <set>

namespace {

// One control as the driver lists it, and its present value.
struct KernelControl {
    const char* name;
    uint32_t type;
    int32_t minimum, maximum, step, defaultValue, value;
    uint32_t flags;
    std::set<uint32_t> menu; // items of a menu control
};

// The controls of a UVC webcam (uvcvideo), as its driver reports them; the values are those a
// camera has after it was plugged in.
std::map<uint32_t, KernelControl> WebcamControls()
{
    const uint32_t I = V4L2_CTRL_TYPE_INTEGER, B = V4L2_CTRL_TYPE_BOOLEAN,
                   M = V4L2_CTRL_TYPE_MENU, Inactive = V4L2_CTRL_FLAG_INACTIVE;
    return {
        {V4L2_CID_BRIGHTNESS, {"brightness", I, -64, 64, 1, 0, 0, 0, {}}},
        {V4L2_CID_CONTRAST, {"contrast", I, 0, 64, 1, 32, 32, 0, {}}},
        {V4L2_CID_SATURATION, {"saturation", I, 0, 128, 1, 64, 60, 0, {}}},
        {V4L2_CID_HUE, {"hue", I, -40, 40, 1, 0, 0, 0, {}}},
        {V4L2_CID_AUTO_WHITE_BALANCE, {"white_balance_temperature_auto", B, 0, 1, 1, 1, 1, 0, {}}},
        {V4L2_CID_GAMMA, {"gamma", I, 72, 500, 1, 100, 100, 0, {}}},
        {V4L2_CID_GAIN, {"gain", I, 0, 100, 1, 0, 0, 0, {}}},
        {V4L2_CID_POWER_LINE_FREQUENCY, {"power_line_frequency", M, 0, 2, 1, 1, 1, 0, {0, 1, 2}}},
        {V4L2_CID_WHITE_BALANCE_TEMPERATURE,
         {"white_balance_temperature", I, 2800, 6500, 1, 4600, 4600, Inactive, {}}},
        {V4L2_CID_SHARPNESS, {"sharpness", I, 0, 6, 1, 3, 3, 0, {}}},
        {V4L2_CID_BACKLIGHT_COMPENSATION, {"backlight_compensation", I, 0, 2, 1, 1, 1, 0, {}}},
        {V4L2_CID_EXPOSURE_AUTO, {"exposure_auto", M, 0, 3, 1, 3, 3, 0, {1, 3}}},
        {V4L2_CID_EXPOSURE_ABSOLUTE, {"exposure_absolute", I, 1, 5000, 1, 157, 157, Inactive, {}}},
        {V4L2_CID_EXPOSURE_AUTO_PRIORITY, {"exposure_auto_priority", B, 0, 1, 1, 0, 1, 0, {}}},
    };
}

// The device behind the kernel call while a test runs: its controls and the writes it took.
struct RecordedDevice {
    std::map<uint32_t, KernelControl> controls = WebcamControls();
    QStringList writes;
};
RecordedDevice* TheDevice = nullptr;

int Refuse(int error)
{
    errno = error;
    return -1;
}

// The four control calls as the driver answers them: an unknown control or menu item is EINVAL,
// a value outside the range ERANGE.
int AnswerFromTable(int, unsigned long request, void* arg)
{
    if (!TheDevice)
        return Refuse(ENOTTY);
    auto& controls = TheDevice->controls;
    switch (request) {
    case VIDIOC_QUERYCTRL: {
        auto* q = static_cast<v4l2_queryctrl*>(arg);
        const auto it = controls.find(q->id);
        if (it == controls.end())
            return Refuse(EINVAL);
        const KernelControl& c = it->second;
        q->type = c.type;
        q->minimum = c.minimum;
        q->maximum = c.maximum;
        q->step = c.step;
        q->default_value = c.defaultValue;
        q->flags = c.flags;
        return 0;
    }
    case VIDIOC_QUERYMENU: {
        auto* m = static_cast<v4l2_querymenu*>(arg);
        const auto it = controls.find(m->id);
        if (it == controls.end() || !it->second.menu.count(m->index))
            return Refuse(EINVAL);
        return 0;
    }
    case VIDIOC_G_CTRL: {
        auto* c = static_cast<v4l2_control*>(arg);
        const auto it = controls.find(c->id);
        if (it == controls.end())
            return Refuse(EINVAL);
        c->value = it->second.value;
        return 0;
    }
    case VIDIOC_S_CTRL: {
        auto* c = static_cast<v4l2_control*>(arg);
        const auto it = controls.find(c->id);
        if (it == controls.end())
            return Refuse(EINVAL);
        KernelControl& k = it->second;
        if (c->value < k.minimum || c->value > k.maximum ||
            (!k.menu.empty() && !k.menu.count(uint32_t(c->value))))
            return Refuse(ERANGE);
        k.value = c->value;
        TheDevice->writes << QStringLiteral("%1=%2").arg(QString::fromLatin1(k.name)).arg(c->value);
        // Manual exposure makes the time a control the device takes, and automatic exposure
        // takes it away again.
        if (c->id == V4L2_CID_EXPOSURE_AUTO)
            controls[V4L2_CID_EXPOSURE_ABSOLUTE].flags =
                c->value == V4L2_EXPOSURE_MANUAL ? 0 : V4L2_CTRL_FLAG_INACTIVE;
        // The same for the colour temperature and the automatic white balance.
        if (c->id == V4L2_CID_AUTO_WHITE_BALANCE)
            controls[V4L2_CID_WHITE_BALANCE_TEMPERATURE].flags =
                c->value == 0 ? 0 : V4L2_CTRL_FLAG_INACTIVE;
        return 0;
    }
    default:
        return Refuse(ENOTTY);
    }
}

// The controls of an open node, as the capture library reaches them.
class KernelControlIo : public DeviceControlIo {
public:
    explicit KernelControlIo(int fd) : m_fd(fd) {}
    int32_t Query(uint32_t id, TesvikControlRange* range) override
    {
        return V4l2ControlIo::Query(m_fd, id, range);
    }
    bool HasMenuItem(uint32_t id, uint32_t index) override
    {
        return V4l2ControlIo::QueryMenu(m_fd, id, index) == 0;
    }
    int32_t Get(uint32_t id, int32_t* value) override { return V4l2ControlIo::Get(m_fd, id, value); }
    int32_t Put(uint32_t id, int32_t value) override { return V4l2ControlIo::Put(m_fd, id, value); }
    int32_t GetNegative(int32_t*) override { return int32_t(0x80004001u); }
    int32_t PutNegative(int32_t) override { return int32_t(0x80004001u); }

private:
    int m_fd;
};

class VideoDeviceKernelRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QCoreApplication::instance()) {
            app = std::make_unique<QApplication>(argc, argv);
            KeepCNumericLocale();
        }
        i18n_init(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/i18n"),
                  QStringLiteral("en"));
        frame = std::make_unique<MessageWindow>();
    }
    void TearDown() override
    {
        pane.reset();
        V4l2ControlIo::SetIoctlCall(nullptr);
        TheDevice = nullptr;
    }

    // A pane with a video device whose controls are reached through the node fd.
    void Attach(int fd)
    {
        CameraPaneConfig c;
        c.mainFrame = frame->handle();
        c.autoExposureDisabledFor = [](uint32_t) { return true; };
        pane = std::make_unique<CCameraPane>(std::move(c));
        auto camera = std::make_shared<VideoDeviceControl>(std::make_unique<KernelControlIo>(fd));
        pane->SetCamera(7, camera, CameraKind::DirectShow, 0, nullptr);
        QCoreApplication::sendPostedEvents();
    }
    template <class T> T* Panel(const char* name)
    {
        return pane->PanelAs<T>(QString::fromLatin1(name));
    }

    int argc = 1;
    char name[5] = "test";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QApplication> app;
    std::unique_ptr<MessageWindow> frame;
    std::unique_ptr<CCameraPane> pane;
};

TEST_F(VideoDeviceKernelRoad, WebcamControlTableDrivesThePanels)
{
    RecordedDevice device;
    TheDevice = &device;
    V4l2ControlIo::SetIoctlCall(&AnswerFromTable);
    Attach(3);

    // Exposure: 1..5000 x 100 us is 2^-13 .. 2^-1 s; automatic, so the time is the device's.
    auto* exposure = Panel<CCameraExposureUvcDlg>("CCameraExposureUvcDlg");
    ASSERT_NE(exposure, nullptr);
    auto* time = exposure->ControlAs<QSlider>(ExposureUvcCtl::Exposure);
    auto* automatic = exposure->ControlAs<QCheckBox>(ExposureUvcCtl::AutoExposure);
    EXPECT_EQ(time->minimum(), -13);
    EXPECT_EQ(time->maximum(), -1);
    EXPECT_EQ(time->value(), -6); // 15.7 ms
    EXPECT_TRUE(automatic->isChecked());
    EXPECT_FALSE(time->isEnabled());
    EXPECT_EQ(exposure->ControlAs<QSlider>(ExposureUvcCtl::Gain)->maximum(), 100);

    // Colour adjustment: the driver's ranges and values.
    auto* colour = Panel<CCameraHSBUvcDlg>("CCameraHSBUvcDlg");
    ASSERT_NE(colour, nullptr);
    using namespace ColourAdjust;
    EXPECT_TRUE(colour->supported(Brightness));
    EXPECT_EQ(colour->slider(Brightness)->minimum(), -64);
    EXPECT_EQ(colour->slider(Brightness)->maximum(), 64);
    EXPECT_EQ(colour->slider(Saturation)->maximum(), 128);
    EXPECT_EQ(colour->slider(Saturation)->value(), 60);
    EXPECT_EQ(colour->slider(Hue)->minimum(), -40);

    // Mains frequency: the menu's item 1 is 50 Hz.
    auto* mains = Panel<CCameraLsUvcDlg>("CCameraLsUvcDlg");
    ASSERT_NE(mains, nullptr);
    EXPECT_EQ(mains->checked(), MainsChoice::Ac50);
    EXPECT_TRUE(device.writes.isEmpty()) << "showing writes nothing";

    // Each panel writes the device's own controls.
    // Exposure values are powers of two of a second: the device's default of 15.7 ms is 2^-6 s,
    // 156 units of 100 us.
    automatic->click(); // manual, at the default time
    time->setValue(-3); // 125 ms
    colour->slider(Brightness)->setValue(10);
    mains->button(MainsChoice::Ac60)->click();
    EXPECT_EQ(device.writes, (QStringList{"exposure_auto=1", "exposure_absolute=156",
                                          "exposure_auto=1", "exposure_absolute=1250",
                                          "brightness=10", "power_line_frequency=2"}));
    EXPECT_TRUE(time->isEnabled());

    // White balance: the driver's colour temperature, 2800..6500 K, held by the automatic
    // balance; switched to manual, the temperature is the device's own and then the user's.
    auto* balance = Panel<CCameraWBUvcDlg>("CCameraWBUvcDlg");
    ASSERT_NE(balance, nullptr);
    auto* temperature = balance->ControlAs<QSlider>(WbCtl::Temperature);
    auto* automaticBalance = balance->ControlAs<QCheckBox>(WbCtl::AutoWhiteBalance);
    EXPECT_EQ(temperature->minimum(), 2800);
    EXPECT_EQ(temperature->maximum(), 6500);
    EXPECT_EQ(temperature->value(), 4600);
    EXPECT_TRUE(automaticBalance->isChecked());
    EXPECT_FALSE(temperature->isEnabled());
    automaticBalance->click();
    EXPECT_TRUE(temperature->isEnabled());
    EXPECT_EQ(device.controls[V4L2_CID_AUTO_WHITE_BALANCE].value, 0);
    EXPECT_EQ(device.controls[V4L2_CID_WHITE_BALANCE_TEMPERATURE].value, 4600);
    temperature->setValue(5200);
    EXPECT_EQ(device.controls[V4L2_CID_WHITE_BALANCE_TEMPERATURE].value, 5200);
    EXPECT_EQ(device.writes.last(), QStringLiteral("white_balance_temperature=5200"));
    automaticBalance->click();
    EXPECT_FALSE(temperature->isEnabled());
    EXPECT_EQ(device.controls[V4L2_CID_AUTO_WHITE_BALANCE].value, 1);
}

TEST_F(VideoDeviceKernelRoad, ControlsTheDeviceLacksLeaveTheirPanelsOff)
{
    RecordedDevice device;
    // A camera without picture controls, exposure settings or mains filter.
    for (uint32_t id : {V4L2_CID_BRIGHTNESS, V4L2_CID_CONTRAST, V4L2_CID_SATURATION, V4L2_CID_HUE,
                        V4L2_CID_GAMMA, V4L2_CID_SHARPNESS, V4L2_CID_POWER_LINE_FREQUENCY,
                        V4L2_CID_EXPOSURE_AUTO, V4L2_CID_EXPOSURE_ABSOLUTE})
        device.controls.erase(id);
    TheDevice = &device;
    V4l2ControlIo::SetIoctlCall(&AnswerFromTable);
    Attach(3);
    auto* colour = Panel<CCameraHSBUvcDlg>("CCameraHSBUvcDlg");
    ASSERT_NE(colour, nullptr);
    EXPECT_FALSE(colour->supported(ColourAdjust::Brightness));
    EXPECT_FALSE(colour->slider(ColourAdjust::Brightness)->isEnabled());
    auto* mains = Panel<CCameraLsUvcDlg>("CCameraLsUvcDlg");
    ASSERT_NE(mains, nullptr);
    EXPECT_FALSE(mains->button(MainsChoice::Ac50)->isEnabled());
    auto* exposure = Panel<CCameraExposureUvcDlg>("CCameraExposureUvcDlg");
    ASSERT_NE(exposure, nullptr);
    EXPECT_FALSE(exposure->ControlAs<QSlider>(ExposureUvcCtl::Exposure)->isEnabled());
    EXPECT_TRUE(exposure->ControlAs<QSlider>(ExposureUvcCtl::Gain)->isEnabled());
    EXPECT_TRUE(device.writes.isEmpty());
}

// The same panels on a capture node of this machine, read as the kernel reports it.
TEST_F(VideoDeviceKernelRoad, PanelsShowARealDevicesControls)
{
    const std::vector<V4l2DeviceEntry> devices = EnumerateV4l2Devices();
    if (devices.empty())
        GTEST_SKIP() << "no video capture node (/dev/video*): this kernel has no vivid or "
                        "v4l2loopback module loaded and no camera attached";
    const int fd = open(devices.front().path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0) << devices.front().path;
    Attach(fd);
    auto* colour = Panel<CCameraHSBUvcDlg>("CCameraHSBUvcDlg");
    ASSERT_NE(colour, nullptr);
    TesvikControlRange range;
    if (V4l2ControlIo::Query(fd, V4L2_CID_BRIGHTNESS, &range) == 0) {
        int32_t value = 0;
        ASSERT_EQ(V4l2ControlIo::Get(fd, V4L2_CID_BRIGHTNESS, &value), 0);
        EXPECT_TRUE(colour->supported(ColourAdjust::Brightness));
        EXPECT_EQ(colour->slider(ColourAdjust::Brightness)->minimum(), range.minimum);
        EXPECT_EQ(colour->slider(ColourAdjust::Brightness)->maximum(), range.maximum);
        EXPECT_EQ(colour->slider(ColourAdjust::Brightness)->value(), value);
    } else {
        EXPECT_FALSE(colour->supported(ColourAdjust::Brightness));
    }
    pane.reset();
    close(fd);
}

} // namespace
