// The view's Color Composite and Dyeing commands: composite from open images or the live
// camera, a dye tint on a still image (with undo) or on every live frame.
#include "view/wnd/ScopeView.h"

#include "image/ImageServices.h"
#include "multiimage/composite/CompositeArithmetic.h"
#include "multiimage/wnd/DialogColorComposite.h"
#include "multiimage/wnd/DialogSelectColor.h"
#include "platform/i18n/I18n.h"
#include "platform/tesvik/TesvikFrame.h"
#include "platform/tesvik/TesvikSource.h"
#include "view/UndoHistory.h"
#include "view/ViewServices.h"
#include "view/wnd/CompositeOfViews.h"
#include "view/wnd/ImageViewList.h"
#include "view/wnd/ScopeFrame.h"

#include <QScreen>

namespace {

// Opens the colour composite and tints an image view with a dye colour. OnCompositeCommand first
// asks CompositeCommandState, and the later code relies on that check for its image or capture
// handle. A still image is changed in place and recorded for undo, while a live view stores the
// colour in m_dyeColour and registers TintLiveFrame to work on the frames. The command and the
// hook share m_dyeColour, where a negative value means no tint.
constexpr uint32_t ColorComposite = 31409;
constexpr uint32_t Dyeing = 31663;

// The capture thread's hook of a live tint: every frame in the view's dye colour.
void TintLiveFrame(void* context, TesvikFrame* frame)
{
    // The context is the view passed at registration, so the view must outlive the hook.
    const auto* view = static_cast<const CScopeView*>(context);
    if (!view || !frame)
        return;
    // Read once per frame, so a colour changed by the command meanwhile cannot split a frame
    // between two dyes.
    const int64_t colour = view->dyeColour();
    if (colour < 0)
        return;
    // 24-bit frames have 8 bits per sample; 48-bit ones pass their own bitDepth, since a 16-bit
    // sample may be only partly used. Other formats go through untinted.
    if (frame->bitCount == 24)
        TintDibPixels(frame->pixels.data(), frame->width, frame->height, 8, uint32_t(colour),
                      frame->stride);
    else if (frame->bitCount == 48)
        TintDibPixels(frame->pixels.data(), frame->width, frame->height, int32_t(frame->bitDepth),
                      uint32_t(colour), frame->stride);
}

// Asks for a dye colour starting from the profile's; -1 when cancelled. The choice goes back
// to the profile.
int64_t ChooseDye(QWidget* parent)
{
    // The default 255 is pure red, as red sits in the lowest byte.
    const auto start =
        uint32_t(ImageProfileInt(QStringLiteral("Settings"), QStringLiteral("DyeColor"), 255));
    QString name =
        ImageProfileString(QStringLiteral("Settings"), QStringLiteral("DyeName"), QString());
    const int64_t colour = SelectDyeColor(parent, start, &name);
    if (colour < 0)
        return -1;
    ImageWriteProfileInt(QStringLiteral("Settings"), QStringLiteral("DyeColor"), int32_t(colour));
    ImageWriteProfileString(QStringLiteral("Settings"), QStringLiteral("DyeName"), name);
    return colour;
}

} // namespace

// An empty result means the command belongs elsewhere; false means it is ours but cannot run now.
std::optional<bool> CScopeView::CompositeCommandState(uint32_t id) const
{
    if (id != ColorComposite && id != Dyeing)
        return std::nullopt;
    const bool live = m_kind == ViewLive || m_kind == ViewPlayback;
    const TesvikHandle handle = m_frame ? m_frame->captureHandle() : 0;
    if (id == ColorComposite) {
        if (CDialogColorComposite::AnyOpen())
            return false;
        if (live)
            return handle != 0 && tesvik_fsource(handle) != 0;
        return m_image && !m_compositeChannel && IsGreyOrRgbDib(m_image.get());
    }
    if (live) {
        // A running tint keeps the command enabled whatever the source's state, because the same
        // command switches it off.
        if (m_dyeColour.load() >= 0)
            return true;
        return !CDialogColorComposite::LiveInstance() && handle != 0 && tesvik_fsource(handle) != 0;
    }
    return CanEditImage() && !m_compositeChannel;
}

bool CScopeView::OnCompositeCommand(uint32_t id)
{
    if (id != ColorComposite && id != Dyeing)
        return false;
    // Ours but not possible now: still reported as handled, as a cancelled dialog is further down.
    if (!CompositeCommandState(id).value_or(false))
        return true;
    const bool live = m_kind == ViewLive || m_kind == ViewPlayback;
    const TesvikHandle handle = m_frame ? m_frame->captureHandle() : 0;
    const WindowHandle owner = TheImageServices().mainFrame;
    QWidget* mainWindow = window();

    if (id == ColorComposite && live) {
        // The composite tints the live frames itself.
        if (m_dyeColour.exchange(-1) >= 0)
            tesvik_frame_pre(handle, 0, TintLiveFrame, nullptr);
        CompositeLiveSource source;
        source.captureHandle = handle;
        if (!tesvik_video_size(handle, &source.width, &source.height))
            return true;
        // Has to see the source before StartLive, which takes it over by std::move.
        if (TheViewServices().compositeCameraExposure)
            TheViewServices().compositeCameraExposure(
                m_frame ? m_frame->cameraInterface() : nullptr, source);
        if (CDialogColorComposite* dlg =
                CDialogColorComposite::StartLive(mainWindow, owner, std::move(source)))
            ShowCentred(dlg, this);
        return true;
    }
    if (id == ColorComposite) {
        std::vector<CScopeView*> candidates;
        // Only still views that are not already a composite's channel can be offered.
        for (CScopeView* view : ImageViews())
            if (IsStillKind(view->kind()) && !view->compositeChannel())
                candidates.push_back(view);
        // A DIB with its rows from the top down has a negative height, so 640 x -480 is passed as
        // 640 x 480.
        OpenCompositeOfViews(candidates, mainWindow, owner, this,
                             QSize(m_image->header.biWidth, std::abs(m_image->header.biHeight)));
        return true;
    }

    // Dyeing.
    if (live) {
        if (m_dyeColour.load() >= 0) {
            // Cleared before the hook is removed, so a frame arriving in between passes untinted.
            m_dyeColour = -1;
            tesvik_frame_pre(handle, 0, TintLiveFrame, nullptr);
            return true;
        }
        const int64_t colour = ChooseDye(this);
        if (colour < 0)
            return true;
        // Stored before the hook is registered, so the first frame already finds its colour.
        m_dyeColour = colour;
        tesvik_frame_pre(handle, 1, TintLiveFrame, this);
        return true;
    }
    const int bits = m_image->header.biBitCount;
    // Only palette, 24-bit and deep colour rows have a layout the tint knows.
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && !IsDeepColorBitCount(bits))
        return true;
    const int64_t colour = ChooseDye(this);
    if (colour < 0)
        return true;
    const auto c = uint32_t(colour);
    // For 0x0080FF this gives red 255, green 128 and blue 0.
    const uint32_t red = c & 0xFF, green = (c >> 8) & 0xFF, blue = (c >> 16) & 0xFF;
    // Has to run before the first pixel or palette change: it ends a segmentation in progress and
    // takes the snapshot of the unedited image.
    PrepareImageEdit();
    // Palette images are tinted through their colour table alone; the pixel indexes stay as they
    // are.
    if (bits <= 8) {
        RgbQuad* table = DibColorTable(m_image.get());
        for (int i = 0; i < DibColorTableEntries(m_image.get()); ++i) {
            // Each channel is scaled by the dye's share of 255, rounded down: 200 with a dye value
            // of 128 gives 100, while 255 leaves it unchanged and 0 removes it.
            table[i].rgbRed = uint8_t(table[i].rgbRed * red / 255);
            table[i].rgbGreen = uint8_t(table[i].rgbGreen * green / 255);
            table[i].rgbBlue = uint8_t(table[i].rgbBlue * blue / 255);
        }
    } else {
        // Three samples share a pixel, so 24 bits give a depth of 8.
        TintDibPixels(DibBits(m_image.get()), m_image->header.biWidth,
                      std::abs(m_image->header.biHeight), bits / 3, c, DibStride(m_image.get()));
    }
    RecordEdit(QStringLiteral("%1: %2, %3, %4")
                   .arg(i18n_string(QStringLiteral("ids_dyv")))
                   .arg(red)
                   .arg(green)
                   .arg(blue));
    OnPixelsEdited(true);
    return true;
}
