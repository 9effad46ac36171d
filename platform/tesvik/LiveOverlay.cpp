// The overlay values of each open source and the program-wide marker settings.
#include "platform/tesvik/LiveOverlay.h"
#include "platform/tesvik/TesvikLibrary.h"

#include <cstring>
#include <map>
#include <mutex>

namespace {

constexpr int32_t InvalidArg = int32_t(0x80070057u); // E_INVALIDARG

struct Overlays {
    std::mutex mutex;
    std::map<TesvikHandle, TesvikOverlay> byHandle;
    MarkerGeoSettings geo{0, 0x0000FF, 0, 20, 20, 20, 20, 0, 0, 0};
    // Right bottom, medium, the scale shown (the microscope's scale bar) in yellow.
    MarkerTextSettings txt{4, 3, 0, 0, 3, 1, 0, 0x00FFFF, 0, 0x00FF00, 0, 0xFF0000};
    int32_t captureAfter = 0;
};

Overlays& TheOverlays()
{
    static Overlays o;
    return o;
}

// The entry of an open source, made with the program-wide settings; null for unknown handles.
TesvikOverlay* EntryOf(Overlays& o, TesvikHandle handle)
{
    if (!TesvikFindSource(handle))
        return nullptr;
    auto [it, added] = o.byHandle.try_emplace(handle);
    if (added) {
        it->second.geo = o.geo;
        it->second.txt = o.txt;
    }
    return &it->second;
}

std::u16string Text(const char16_t* s)
{
    return s ? std::u16string(s) : std::u16string();
}

struct BitmapHeader {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};
static_assert(sizeof(BitmapHeader) == 40);

} // namespace

void marker_get_geo(MarkerGeoSettings* out)
{
    if (!out)
        return;
    std::lock_guard lock(TheOverlays().mutex);
    *out = TheOverlays().geo;
}

void marker_set_geo(const MarkerGeoSettings* settings)
{
    if (!settings)
        return;
    std::lock_guard lock(TheOverlays().mutex);
    TheOverlays().geo = *settings;
}

void marker_get_txt(MarkerTextSettings* out)
{
    if (!out)
        return;
    std::lock_guard lock(TheOverlays().mutex);
    *out = TheOverlays().txt;
}

void marker_set_txt(const MarkerTextSettings* settings)
{
    if (!settings)
        return;
    std::lock_guard lock(TheOverlays().mutex);
    TheOverlays().txt = *settings;
}

int32_t marker_get_captureafter()
{
    std::lock_guard lock(TheOverlays().mutex);
    return TheOverlays().captureAfter;
}

void marker_set_captureafter(int32_t on)
{
    std::lock_guard lock(TheOverlays().mutex);
    TheOverlays().captureAfter = on != 0 ? 1 : 0;
}

int32_t tesvik_set_scale(TesvikHandle handle, double barLength, const char16_t* text,
                         int32_t stillBarLength, const char16_t* stillText,
                         const char16_t* calibration)
{
    Overlays& o = TheOverlays();
    std::lock_guard lock(o.mutex);
    TesvikOverlay* e = EntryOf(o, handle);
    if (!e)
        return TesvikUnexpected;
    e->barLength = barLength > 0 ? barLength : 0;
    e->barText = Text(text);
    e->stillBarLength = stillBarLength > 0 ? stillBarLength : 0;
    e->stillText = Text(stillText);
    e->calibration = Text(calibration);
    return 0;
}

int32_t tesvik_set_tick(TesvikHandle handle, double spacing)
{
    Overlays& o = TheOverlays();
    std::lock_guard lock(o.mutex);
    TesvikOverlay* e = EntryOf(o, handle);
    if (!e)
        return TesvikUnexpected;
    e->tickSpacing = spacing > 0 ? spacing : 0;
    return 0;
}

int32_t tesvik_put_markergeo(TesvikHandle handle, const MarkerGeoSettings* settings)
{
    Overlays& o = TheOverlays();
    std::lock_guard lock(o.mutex);
    TesvikOverlay* e = EntryOf(o, handle);
    if (!e || !settings)
        return e ? InvalidArg : TesvikUnexpected;
    e->geo = *settings;
    return 0;
}

int32_t tesvik_put_markertxt(TesvikHandle handle, const MarkerTextSettings* settings)
{
    Overlays& o = TheOverlays();
    std::lock_guard lock(o.mutex);
    TesvikOverlay* e = EntryOf(o, handle);
    if (!e || !settings)
        return e ? InvalidArg : TesvikUnexpected;
    e->txt = *settings;
    return 0;
}

int32_t tesvik_set_water(TesvikHandle handle, const WatermarkSource* source, int32_t liveWidth,
                         int32_t liveHeight, const char16_t*)
{
    Overlays& o = TheOverlays();
    std::lock_guard lock(o.mutex);
    TesvikOverlay* e = EntryOf(o, handle);
    if (!e)
        return TesvikUnexpected;
    e->waterPath.clear();
    e->waterBitmap.clear();
    e->waterLiveWidth = liveWidth;
    e->waterLiveHeight = liveHeight;
    if (!source || (!source->path && !source->bitmap))
        return 0; // no watermark
    if (source->bitmap) {
        BitmapHeader h;
        std::memcpy(&h, source->bitmap, sizeof h);
        if (h.biSize != sizeof h || h.biBitCount != 32 || h.biCompression != 0 || h.biWidth <= 0 ||
            h.biHeight <= 0 || h.biWidth > 32768 || h.biHeight > 32768)
            return InvalidArg;
        const size_t bytes = sizeof h + size_t(h.biWidth) * 4 * size_t(h.biHeight);
        const auto* p = static_cast<const uint8_t*>(source->bitmap);
        e->waterBitmap.assign(p, p + bytes);
        return 0;
    }
    // Drawings (DXF/DWG) are not read by this library: no parser that checks its input.
    e->waterPath = Text(source->path);
    return InvalidArg;
}

bool tesvik_get_overlay(TesvikHandle handle, TesvikOverlay* out)
{
    Overlays& o = TheOverlays();
    std::lock_guard lock(o.mutex);
    TesvikOverlay* e = EntryOf(o, handle);
    if (!e || !out)
        return false;
    *out = *e;
    return true;
}

void TesvikForgetOverlay(TesvikHandle handle)
{
    Overlays& o = TheOverlays();
    std::lock_guard lock(o.mutex);
    o.byHandle.erase(handle);
}
