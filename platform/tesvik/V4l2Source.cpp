// V4l2Source: format choice, buffers mapped from the kernel, the streaming thread and the
// conversions to BGR rows.
#include "platform/tesvik/V4l2Source.h"

#include "platform/tesvik/MjpegDecoder.h"
#include "platform/tesvik/PackedSize.h"
#include "platform/tesvik/PixelConvert.h"
#include "platform/tesvik/V4l2ControlIo.h"
#include "platform/tesvik/V4l2FrameSizes.h"
#include "platform/tesvik/V4l2StillButton.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <thread>

namespace {

// Repeats a call that a signal interrupted. errno is left from the last attempt, so callers can
// still tell a lost device from an empty queue.
int IoctlRetried(int fd, unsigned long request, void* arg)
{
    int r;
    do
        r = ioctl(fd, request, arg);
    while (r < 0 && errno == EINTR);
    return r;
}

// Units below 0x80 give one byte, below 0x800 two, the rest three. For example 0xE9 becomes C3 A9:
// 0xC0 | 3, then 0x80 | 0x29.
std::string Utf8(const std::u16string& s)
{
    std::string out;
    for (char16_t c : s) {
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else {
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// Formats the library reads, best first.
constexpr uint32_t Preferred[] = {V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_MJPEG, V4L2_PIX_FMT_NV12,
                                  V4L2_PIX_FMT_GREY};

// MAP_FAILED marks an entry not mapped yet. Start creates all entries before it maps the first, so
// a Start that fails halfway can hand the whole list to Unmap.
struct Mapping {
    void* address = MAP_FAILED;
    size_t length = 0;
};

// One open video node and the thread that reads it. Start maps the buffers and launches Run; Run
// hands each filled buffer to Deliver, which converts it and posts a redraw. m_format and m_maps
// have no lock: they change only while that thread is not running, so a method that changes them
// has to call Stop first and Start afterwards.
class V4l2Capture final : public CaptureSource {
public:
    // Takes over fd, which the destructor closes.
    V4l2Capture(int fd, v4l2_format format, TesvikNotify notify, TesvikMessages messages,
                V4l2StillButton button, TesvikNotify programNotify,
                V4l2IoctlFn ioctlFn = IoctlRetried)
        : m_fd(fd), m_ioctl(ioctlFn), m_format(format), m_notify(std::move(notify)),
          m_messages(messages), m_button(std::move(button)),
          m_programNotify(std::move(programNotify))
    {
        // Made once, because later size and ROI changes keep the pixel format. If no decoder comes
        // back, the object still exists but Start refuses.
        if (format.fmt.pix.pixelformat == V4L2_PIX_FMT_MJPEG)
            m_mjpeg = MjpegDecoder::Create();
    }
    ~V4l2Capture() override
    {
        // The thread polls the node and uses the members, so it has to end before the descriptor
        // is closed. On a running source this still posts the Stopped message.
        Stop(0);
        close(m_fd);
    }

    // The kernel serialises control calls with streaming, so they go straight to the node.
    int32_t QueryControl(uint32_t id, TesvikControlRange* range) const override
    {
        return V4l2ControlIo::Query(m_fd, id, range);
    }
    int32_t QueryMenu(uint32_t id, uint32_t index) const override
    {
        return V4l2ControlIo::QueryMenu(m_fd, id, index);
    }
    int32_t GetControl(uint32_t id, int32_t* value) const override
    {
        return V4l2ControlIo::Get(m_fd, id, value);
    }
    int32_t PutControl(uint32_t id, int32_t value) override
    {
        return V4l2ControlIo::Put(m_fd, id, value);
    }

    // The ROI is the kernel's crop rectangle; devices without the selection calls refuse.
    int32_t GetRoi(int32_t& x, int32_t& y, int32_t& width, int32_t& height) const override
    {
        v4l2_selection sel{};
        sel.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        sel.target = V4L2_SEL_TGT_CROP;
        // On refusal the four outputs are left as they were.
        if (m_ioctl(m_fd, VIDIOC_G_SELECTION, &sel) < 0)
            return NoControls;
        x = sel.r.left;
        y = sel.r.top;
        width = int32_t(sel.r.width);
        height = int32_t(sel.r.height);
        return 0;
    }
    int32_t PutRoi(int32_t x, int32_t y, int32_t width, int32_t height) override
    {
        v4l2_selection sel{};
        sel.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        // The default rectangle is read first and stays in sel when width or height is not
        // positive, so such a call resets the ROI to the whole default area.
        sel.target = V4L2_SEL_TGT_CROP_DEFAULT;
        if (m_ioctl(m_fd, VIDIOC_G_SELECTION, &sel) < 0)
            return NoControls;
        if (width > 0 && height > 0)
            sel.r = {x, y, uint32_t(width), uint32_t(height)};
        sel.target = V4L2_SEL_TGT_CROP;
        // The mapped buffers have the old frame size: the stream stops around the change.
        const bool running = m_state == TesvikSourceState::Running;
        if (running)
            Stop(0);
        // A refused rectangle does not return here, since the stream that was stopped above still
        // has to start again.
        int32_t result = m_ioctl(m_fd, VIDIOC_S_SELECTION, &sel) < 0 ? int32_t(0x80004005u) : 0;
        // A new crop may change the frame size or row length, so the format is read back before
        // Start maps buffers for it. An answer in another pixel format is not taken over, as the
        // decoder was chosen for the old one.
        v4l2_format format{};
        format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (m_ioctl(m_fd, VIDIOC_G_FMT, &format) == 0 &&
            format.fmt.pix.pixelformat == m_format.fmt.pix.pixelformat)
            m_format = format;
        if (running) {
            const int32_t started = Start();
            // A failed restart outranks the result of the selection call, because the source is
            // then left stopped.
            if (started < 0)
                result = started;
        }
        return result;
    }
    // The sizes of the current pixel format; the kernel has no separate still road.
    std::vector<TesvikCapability> Capabilities(bool still) const override
    {
        std::vector<TesvikCapability> out;
        if (still)
            return out;
        for (const V4l2FrameSize& s :
             ListV4l2FrameSizes(m_fd, m_format.fmt.pix.pixelformat, m_ioctl)) {
            TesvikCapability c;
            c.width = int32_t(s.width);
            c.height = int32_t(s.height);
            c.fourcc = m_format.fmt.pix.pixelformat;
            out.push_back(c);
        }
        return out;
    }
    // A video device's resolution is chosen by its packed size. The mapped buffers have the
    // old frame size, so the stream stops around the change.
    bool PutPreviewResolution(uint32_t packed) override
    {
        const V4l2FrameSize size{PackedWidth(packed), PackedHeight(packed)};
        // Asking for the current size succeeds without a stream break, and no size message is
        // posted.
        if (size.width == m_format.fmt.pix.width && size.height == m_format.fmt.pix.height)
            return true;
        // Looked up before the stream stops, so a size the device does not list causes no gap in
        // the pictures.
        const std::vector<V4l2FrameSize> listed =
            ListV4l2FrameSizes(m_fd, m_format.fmt.pix.pixelformat, m_ioctl);
        if (std::find(listed.begin(), listed.end(), size) == listed.end())
            return false;
        const bool running = m_state == TesvikSourceState::Running;
        if (running)
            Stop(0);
        const bool ok = SetV4l2FrameSize(m_fd, m_format, size, m_ioctl) == 0;
        // The device streams again, at the old size when the new one was refused.
        if (running && Start() < 0)
            return false;
        if (ok)
            Post(m_messages.videoSize, uint64_t(m_format.fmt.pix.width),
                 int64_t(m_format.fmt.pix.height));
        return ok;
    }
    int32_t Flip() const override
    {
        // A device without a flip control makes Get fail, which counts as not flipped. Both flips
        // on give 0x1 | 0x2 = 3.
        int32_t h = 0, v = 0;
        const bool hflip = V4l2ControlIo::Get(m_fd, V4L2_CID_HFLIP, &h) >= 0 && h != 0;
        const bool vflip = V4l2ControlIo::Get(m_fd, V4L2_CID_VFLIP, &v) >= 0 && v != 0;
        return (hflip ? 0x1 : 0) | (vflip ? 0x2 : 0);
    }

    // Buffers are requested, mapped and queued before streaming is switched on, and the thread
    // starts last. A failure after the request goes through Fail, which gives back what was set up
    // so far. Calling it on a running source does nothing and returns 0.
    int32_t Start() override
    {
        if (m_state == TesvikSourceState::Running)
            return 0;
        if (m_format.fmt.pix.pixelformat == V4L2_PIX_FMT_MJPEG && !m_mjpeg)
            return int32_t(0x8004022Fu); // no decoder for the device's format
        v4l2_requestbuffers req{};
        req.count = 4;
        req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        req.memory = V4L2_MEMORY_MMAP;
        // The driver may grant another number than the four asked for, so the code below goes by
        // req.count. With fewer than two, the kernel would have no buffer to fill while Deliver
        // reads the other.
        if (m_ioctl(m_fd, VIDIOC_REQBUFS, &req) < 0 || req.count < 2)
            return int32_t(0x80004005u);
        m_maps.assign(req.count, Mapping{});
        for (uint32_t i = 0; i < req.count; ++i) {
            v4l2_buffer buf{};
            buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            buf.memory = V4L2_MEMORY_MMAP;
            buf.index = i;
            if (m_ioctl(m_fd, VIDIOC_QUERYBUF, &buf) < 0)
                return Fail();
            m_maps[i].length = buf.length;
            m_maps[i].address =
                mmap(nullptr, buf.length, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, buf.m.offset);
            // Each buffer is queued here so that the driver has somewhere to write from the first
            // frame on.
            if (m_maps[i].address == MAP_FAILED || m_ioctl(m_fd, VIDIOC_QBUF, &buf) < 0)
                return Fail();
        }
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (m_ioctl(m_fd, VIDIOC_STREAMON, &type) < 0)
            return Fail();
        // Still true from an earlier Stop; without the reset the new thread would leave its loop
        // at once.
        m_quit = false;
        m_state = TesvikSourceState::Running;
        m_thread = std::thread([this] { Run(); });
        Post(m_messages.captureState, TesvikSourceState::Running, 0);
        return 0;
    }

    // Ends the thread, then the stream, then the mappings, so nothing reads a buffer after it is
    // unmapped. It must not be called from a callback on the streaming thread, which would then
    // join itself. A second call posts no message.
    void Stop(int32_t code) override
    {
        // Tested apart from the state, because Run can return by itself when the device goes away.
        // The thread object must still be joined before Start assigns a new one.
        if (m_thread.joinable()) {
            m_quit = true;
            m_thread.join();
        }
        if (m_state == TesvikSourceState::Running) {
            int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            m_ioctl(m_fd, VIDIOC_STREAMOFF, &type);
            // Set before Unmap, which frees the kernel's buffers only when the state is not
            // Running.
            m_state = TesvikSourceState::Stopped;
            Post(m_messages.captureState, TesvikSourceState::Stopped, code);
        }
        Unmap();
    }

    int32_t State() const override { return m_state.load(); }
    bool VideoSize(int32_t& width, int32_t& height) const override
    {
        width = int32_t(m_format.fmt.pix.width);
        height = int32_t(m_format.fmt.pix.height);
        return width > 0 && height > 0;
    }
    bool StillSize(int32_t& width, int32_t& height) const override
    {
        return VideoSize(width, height);
    }
    bool RequestStill(int32_t) override { return false; }

private:
    // For use in Start before the state becomes Running, so that Unmap also releases the kernel's
    // buffers.
    int32_t Fail()
    {
        Unmap();
        return int32_t(0x80004005u);
    }
    void Unmap()
    {
        // The mappings go first, since a driver may refuse to free buffers that are still mapped.
        for (Mapping& m : m_maps)
            if (m.address != MAP_FAILED)
                munmap(m.address, m.length);
        m_maps.clear();
        if (m_state != TesvikSourceState::Running) {
            v4l2_requestbuffers req{};
            req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            req.memory = V4L2_MEMORY_MMAP;
            m_ioctl(m_fd, VIDIOC_REQBUFS, &req); // count 0 frees the kernel's buffers
        }
    }
    void PostRedraw() override { Post(m_messages.redraw, 0, 0); }
    // Runs the callback on the calling thread: the streaming thread for redraws and camera events,
    // the caller's for state and size changes. A message number of 0 switches that message off.
    void Post(uint32_t message, uint64_t wParam, int64_t lParam) const
    {
        if (m_notify && message)
            m_notify(message, wParam, lParam);
    }

    // Body of the streaming thread.
    void Run()
    {
        while (!m_quit) {
            pollfd p[2] = {{m_fd, POLLIN, 0}, {m_button.fd(), POLLIN, 0}};
            // The button takes part only when it has a descriptor. The 200 ms limit bounds how
            // long Stop waits in join when no frames arrive, because m_quit is looked at between
            // polls.
            const int r = poll(p, m_button.fd() >= 0 ? 2 : 1, 200);
            if (r < 0 && errno != EINTR)
                break;
            // A timeout and a poll interrupted by a signal both come here and go back to the
            // m_quit test.
            if (r <= 0)
                continue;
            if (m_button.fd() >= 0 && p[1].revents) {
                // The program takes a picture when the user presses the camera's button.
                if ((p[1].revents & POLLIN) && m_button.ReadPressed() && m_programNotify)
                    m_programNotify(m_messages.vendorProperty, TesvikVendorBits::CaptureImage, 0);
                if (p[1].revents & (POLLERR | POLLHUP | POLLNVAL))
                    m_button = V4l2StillButton(); // the button's node went away
            }
            // Error events go on to the dequeue as well, because its errno tells whether the
            // device is gone.
            if (!(p[0].revents & (POLLIN | POLLERR | POLLHUP)))
                continue;
            v4l2_buffer buf{};
            buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            buf.memory = V4L2_MEMORY_MMAP;
            if (m_ioctl(m_fd, VIDIOC_DQBUF, &buf) < 0) {
                if (errno == ENODEV || errno == EIO) {
                    // The device went away: the view hears of it as a camera event.
                    Post(m_messages.cameraEvent, 0x81, 0);
                    return;
                }
                // The node is non-blocking, so an empty queue gives EAGAIN and the loop polls
                // again.
                continue;
            }
            // bytesused comes from the driver and is cut to the mapped length, so the converters
            // are not told of more bytes than the mapping holds.
            if (buf.index < m_maps.size() && !(buf.flags & V4L2_BUF_FLAG_ERROR))
                Deliver(static_cast<const uint8_t*>(m_maps[buf.index].address),
                        std::min<size_t>(buf.bytesused, m_maps[buf.index].length), buf.sequence);
            // Comes after Deliver, since the kernel may overwrite the buffer once it is queued.
            // Skipped frames are queued again too, or the driver would run out of buffers.
            m_ioctl(m_fd, VIDIOC_QBUF, &buf);
        }
    }

    // Converts one buffer into a frame of its own, so nothing refers to the mapping after the
    // return. The raw formats first check that a row fits the stride and that all rows have
    // arrived: YUYV at 640x480 with stride 1280 needs 614400 bytes.
    void Deliver(const uint8_t* data, size_t bytes, uint32_t sequence)
    {
        const v4l2_pix_format& pix = m_format.fmt.pix;
        const int32_t w = int32_t(pix.width), h = int32_t(pix.height);
        const int32_t stride = int32_t(pix.bytesperline);
        auto frame = m_frames.Acquire(w, h);
        bool ok = false;
        switch (pix.pixelformat) {
        case V4L2_PIX_FMT_YUYV:
            if (stride >= w * 2 && bytes >= size_t(stride) * size_t(h)) {
                YuyvToBgr(data, stride, w, h, frame->pixels.data(), frame->stride);
                ok = true;
            }
            break;
        case V4L2_PIX_FMT_NV12:
            // The half-height colour plane follows the brightness plane at the same stride. At
            // 640x480 with stride 640 it starts at byte 307200, and the frame needs 460800 bytes.
            if (stride >= w && bytes >= size_t(stride) * size_t(h) * 3 / 2) {
                Nv12ToBgr(data, stride, data + size_t(stride) * size_t(h), stride, w, h,
                          frame->pixels.data(), frame->stride);
                ok = true;
            }
            break;
        case V4L2_PIX_FMT_GREY:
            if (stride >= w && bytes >= size_t(stride) * size_t(h)) {
                GreyToBgr(data, stride, w, h, frame->pixels.data(), frame->stride);
                ok = true;
            }
            break;
        case V4L2_PIX_FMT_MJPEG:
            // Compressed frames vary in length, so there is no size to check beforehand; the
            // decoder gets the byte count and the expected width and height.
            ok = m_mjpeg && m_mjpeg->Decode(data, bytes, w, h, frame->pixels.data(), frame->stride);
            break;
        default:
            break;
        }
        if (!ok)
            return; // a short or damaged frame is dropped
        // Has to be set before the frame is moved away on the next line.
        frame->sequence = sequence;
        const bool notify = CaptureSource::Deliver(std::move(frame));
        FrameDelivered();
        if (notify)
            Post(m_messages.redraw, 0, 0);
    }

    int m_fd;
    V4l2IoctlFn m_ioctl;
    v4l2_format m_format;
    TesvikNotify m_notify;
    TesvikMessages m_messages;
    V4l2StillButton m_button;
    TesvikNotify m_programNotify;
    std::unique_ptr<MjpegDecoder> m_mjpeg;
    std::vector<Mapping> m_maps;
    // Atomic because State may be asked from another thread than the one that starts and stops.
    std::atomic<int32_t> m_state{TesvikSourceState::Stopped};
    std::atomic<bool> m_quit{false};
    std::thread m_thread;
};

// Tells whether the node can capture and stream; name may be null and is written only on success.
bool CapturesVideo(int fd, std::string* name)
{
    v4l2_capability cap{};
    if (IoctlRetried(fd, VIDIOC_QUERYCAP, &cap) < 0)
        return false;
    // capabilities covers the whole device, device_caps this one node. A webcam's metadata node
    // can show video capture in the first but not in the second.
    const uint32_t caps =
        (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & V4L2_CAP_STREAMING))
        return false;
    if (name)
        *name = std::string(reinterpret_cast<const char*>(cap.card),
                            strnlen(reinterpret_cast<const char*>(cap.card), sizeof cap.card));
    return true;
}

} // namespace

std::unique_ptr<CaptureSource> V4l2Source::Open(const std::u16string& path, TesvikNotify notify,
                                                TesvikMessages messages, TesvikNotify programNotify)
{
    const std::string node = Utf8(path);
    // Only kernel video nodes are opened by this road.
    if (node.rfind("/dev/video", 0) != 0 || node.find("..") != std::string::npos)
        return nullptr;
    // Non-blocking, so that a dequeue without a ready frame cannot hold up the streaming thread.
    // Until V4l2Capture takes the descriptor over, each failing return below has to close it.
    const int fd = open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    if (!CapturesVideo(fd, nullptr)) {
        close(fd);
        return nullptr;
    }
    // The device's current format when the library reads it, else the best one it offers.
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    bool usable = IoctlRetried(fd, VIDIOC_G_FMT, &format) == 0 &&
                  std::find(std::begin(Preferred), std::end(Preferred),
                            format.fmt.pix.pixelformat) != std::end(Preferred);
    if (!usable) {
        // The outer loop follows Preferred, so the library's order wins over the device's: a
        // device that lists MJPEG before YUYV is still set to YUYV.
        for (uint32_t wanted : Preferred) {
            v4l2_fmtdesc desc{};
            desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            for (desc.index = 0; IoctlRetried(fd, VIDIOC_ENUM_FMT, &desc) == 0; ++desc.index)
                if (desc.pixelformat == wanted)
                    break;
            // True when the list ended without a match, as desc then does not hold the wanted
            // format.
            if (desc.pixelformat != wanted)
                continue;
            format.fmt.pix.pixelformat = wanted;
            format.fmt.pix.field = V4L2_FIELD_ANY;
            // The driver may succeed yet put another format in place of the wanted one, so the
            // answer is compared before it counts.
            if (IoctlRetried(fd, VIDIOC_S_FMT, &format) == 0 &&
                format.fmt.pix.pixelformat == wanted) {
                usable = true;
                break;
            }
        }
    }
    const v4l2_pix_format& pix = format.fmt.pix;
    // The upper bound also keeps row sizes such as w * 2 in Deliver well inside 32 bits.
    if (!usable || pix.width == 0 || pix.height == 0 || pix.width > 16384 || pix.height > 16384) {
        close(fd);
        return nullptr;
    }
    // Deliver drops raw frames whose stride is shorter than a row, so a driver that leaves it at 0
    // gets the unpadded length: 640 pixels of YUYV make 1280 bytes.
    if (pix.bytesperline == 0)
        format.fmt.pix.bytesperline =
            pix.pixelformat == V4L2_PIX_FMT_YUYV ? pix.width * 2 : pix.width;
    return std::make_unique<V4l2Capture>(fd, format, std::move(notify), messages,
                                         V4l2StillButton::ForVideoNode(node),
                                         std::move(programNotify));
}

// Wraps a descriptor that is already open and takes the format as given, without the checks of
// Open. When it returns null the caller still owns fd; otherwise the source closes it. There is no
// button and no program callback.
std::unique_ptr<CaptureSource> V4l2Source::Adopt(int fd, const v4l2_format& format,
                                                 V4l2IoctlFn ioctlFn, TesvikNotify notify,
                                                 TesvikMessages messages)
{
    if (fd < 0 || !ioctlFn)
        return nullptr;
    return std::make_unique<V4l2Capture>(fd, format, std::move(notify), messages, V4l2StillButton(),
                                         TesvikNotify{}, ioctlFn);
}

std::vector<V4l2DeviceEntry> EnumerateV4l2Devices()
{
    std::vector<V4l2DeviceEntry> out;
    DIR* dev = opendir("/dev");
    if (!dev)
        return out;
    std::vector<std::string> nodes;
    while (dirent* e = readdir(dev))
        if (std::strncmp(e->d_name, "video", 5) == 0)
            nodes.push_back(std::string("/dev/") + e->d_name);
    closedir(dev);
    // Shorter names first puts the numbers in counting order: /dev/video2 comes before
    // /dev/video10, which plain text order would reverse.
    std::sort(nodes.begin(), nodes.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    for (const std::string& node : nodes) {
        const int fd = open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        // A node that cannot be opened, for instance for lack of permission, is left out of the
        // list.
        if (fd < 0)
            continue;
        std::string name;
        if (CapturesVideo(fd, &name))
            out.push_back(V4l2DeviceEntry{node, name.empty() ? node : name});
        close(fd);
    }
    return out;
}
