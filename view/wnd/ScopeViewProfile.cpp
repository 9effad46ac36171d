// CScopeView: the line profile's samples and the analysis windows' commands (Line Profile,
// Histogram, Surface Plot).
#include "view/wnd/ScopeView.h"

#include "analysis/ProfileSamples.h"
#include "analysis/widgets/AnalysisCommands.h"
#include "analysis/widgets/ProfileDlg.h"
#include "view/ViewCommands.h"
#include "view/wnd/ScopeFrame.h"

#include <cstring>

namespace {

// Deep colour: 10, 12, 14 or 16 significant bits of 16-bit samples.
int DeepColourTop(int bitCount)
{
    // The bit count covers three channels, so 30 means 10 bits each and a top value of 2^10 - 1 =
    // 1023. A return of 0 marks a depth that is not deep colour, which sends GetProfileSamples
    // down its PixelColour path with a top of 255.
    switch (bitCount) {
    case 30:
        return 1023;
    case 36:
        return 4095;
    case 42:
        return 16383;
    case 48:
        return 65535;
    default:
        return 0;
    }
}

// The colour of a pixel of a 1/4/8/16/24/32-bit image, top-down y.
bool PixelColour(const PackedDib* dib, int32_t x, int32_t y, COLORREF16& out)
{
    const int bits = dib->header.biBitCount;
    const int32_t h = std::abs(dib->header.biHeight);
    // A positive biHeight means the rows are stored bottom-up, so picture row 0 of a 100-row image
    // is stored row 99. A negative height is stored top-down and y is used as it is.
    const uint8_t* row = DibStoredRow(dib, dib->header.biHeight > 0 ? h - 1 - y : y);
    if (bits <= 8) {
        // Packed pixels run from the high bits down: an even x at 4 bits takes the high nibble,
        // and x = 10 at 1 bit reads byte 1 shifted right by 7 - 2 = 5. Other depths below 8 yield
        // -1 and are refused by the range test.
        const int index = bits == 8   ? row[x]
                          : bits == 4 ? ((x & 1) ? row[x / 2] & 15 : row[x / 2] >> 4)
                          : bits == 1 ? (row[x / 8] >> (7 - x % 8)) & 1
                                      : -1;
        // A colour table can hold fewer entries than the depth allows, so a pixel may name a
        // colour that does not exist.
        if (index < 0 || index >= DibColorTableEntries(dib))
            return false;
        const RgbQuad c = DibColorTable(dib)[index];
        out = {c.rgbRed, c.rgbGreen, c.rgbBlue};
        return true;
    }
    if (bits == 24 || bits == 32) {
        // Bytes are stored blue, green, red; the fourth byte of a 32-bit pixel is ignored.
        const uint8_t* p = row + size_t(x) * size_t(bits / 8);
        out = {p[2], p[1], p[0]};
        return true;
    }
    if (bits == 16) {
        uint16_t v;
        std::memcpy(&v, row + size_t(x) * 2, 2);
        // Widens 5 bits to 8 by repeating the top bits at the bottom, so 0 stays 0, 16 becomes 132
        // and 31 reaches the full 255. A plain shift would stop at 248.
        auto five = [](int c) { return uint16_t((c << 3) | (c >> 2)); };
        out = {five((v >> 10) & 31), five((v >> 5) & 31), five(v & 31)};
        return true;
    }
    return false;
}

} // namespace

bool CScopeView::HasProfileLineSelected() const
{
    return m_measure.profileShape && m_measure.profileShape().has_value();
}

// Returns -1 when no profile line is selected, 0 when there is nothing to sample, and otherwise
// the full-scale value of one channel. Samples are appended without clearing, so the emptiness
// tests below rely on the caller passing an empty vector.
int CScopeView::GetProfileSamples(std::vector<COLORREF16>& samples) const
{
    const std::optional<ProfileShape> shape =
        m_measure.profileShape ? m_measure.profileShape() : std::nullopt;
    if (!shape)
        return -1;
    const bool live = m_kind == ViewLive || m_kind == ViewPlayback;
    if (!live && !m_image)
        return 0;
    const std::vector<QPoint> path = ProfilePath(shape->points, shape->closed);
    if (path.size() < 2)
        return 0;
    // A still image takes precedence over the live frame, even in a live or playback window.
    if (m_image) {
        const PackedDib* dib = m_image.get();
        const int32_t w = dib->header.biWidth, h = std::abs(dib->header.biHeight);
        const int top = DeepColourTop(dib->header.biBitCount);
        for (const QPoint& p : path) {
            if (p.x() < 0 || p.y() < 0 || p.x() >= w || p.y() >= h)
                continue; // outside the image
            if (top) {
                // Deep colour rows are 48-bit whatever the bit count: blue, green, red.
                const uint8_t* row = DibBits(dib) + (int64_t(h) - 1 - p.y()) * DibStride(w, 48);
                uint16_t bgr[3];
                std::memcpy(bgr, row + size_t(p.x()) * 6, 6);
                samples.push_back({bgr[2], bgr[1], bgr[0]});
                continue;
            }
            COLORREF16 c{};
            if (PixelColour(dib, p.x(), p.y(), c))
                samples.push_back(c);
        }
        if (samples.empty())
            return 0;
        return top ? top : 255;
    }
    // A live window without a still: the frame on display.
    const TesvikFrame* frame = m_liveFrame.get();
    // Just the 24-bit and 48-bit frame layouts are decoded below; other layouts count as nothing
    // to sample.
    if (!frame || (frame->bitCount != 24 && frame->bitCount != 48))
        return 0;
    for (const QPoint& p : path) {
        if (p.x() < 0 || p.y() < 0 || p.x() >= frame->width || p.y() >= frame->height)
            continue;
        const uint8_t* row = frame->row(frame->topDown ? p.y() : frame->height - 1 - p.y());
        if (frame->bitCount == 24) {
            const uint8_t* q = row + size_t(p.x()) * 3;
            samples.push_back({q[2], q[1], q[0]});
        } else {
            uint16_t bgr[3];
            std::memcpy(bgr, row + size_t(p.x()) * 6, 6);
            samples.push_back({bgr[2], bgr[1], bgr[0]});
        }
    }
    if (samples.empty())
        return 0;
    // The scale follows the significant bits rather than the 16-bit storage: a depth of 12 gives
    // 4095. The clamp keeps the shift between 8 and 16 whatever depth the frame reports.
    return frame->bitCount == 24 ? 255
                                 : int((1u << std::clamp<uint32_t>(frame->bitDepth, 8, 16)) - 1);
}

void CScopeView::RefreshFollowingProfile()
{
    if (HasProfileLineSelected())
        RefreshProfileDialog(this);
}

std::optional<bool> CScopeView::AnalysisCommandState(uint32_t id) const
{
    // An empty optional means the command is not one of these three, which differs from false, a
    // known command that is currently unavailable.
    switch (id) {
    case ViewCmd::LineProfile:
        if (m_kind == ViewLive || m_kind == ViewPlayback)
            return m_frame && m_frame->captureHandle() != 0;
        return HasImage();
    case ViewCmd::Histogram:
        return m_image && !IsDeepColorDib(m_image.get());
    case ViewCmd::SurfacePlot:
        return m_image && m_image->header.biBitCount == 24;
    default:
        return std::nullopt;
    }
}

bool CScopeView::OnAnalysisCommand(uint32_t id)
{
    switch (id) {
    case ViewCmd::LineProfile: {
        const bool live = m_kind == ViewLive || m_kind == ViewPlayback;
        // Returning true without doing anything still counts as handled, so the caller does not
        // take the command for an unknown one.
        if (live ? !(m_frame && m_frame->captureHandle()) : !m_image)
            return true;
        CProfileDlg* dialog = OpenProfileDialog();
        if (dialog && dialog->isVisible()) {
            dialog->setBoundView(this);
            dialog->RefreshProfile();
        }
        return true;
    }
    case ViewCmd::Histogram:
        // Comparing the optional with true fails for both false and empty, so the dialog runs
        // under the same condition that enables the command, and m_image is known to be set.
        if (AnalysisCommandState(id) == true)
            RunHistogramDialog(m_image.get(), this);
        return true;
    case ViewCmd::SurfacePlot:
        if (AnalysisCommandState(id) == true)
            RunSurfacePlot(m_image.get(), this);
        return true;
    default:
        return false;
    }
}
