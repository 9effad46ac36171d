// The overlay values of each open source and the program-wide marker settings.
#include "platform/tesvik/LiveOverlay.h"
#include "platform/tesvik/DxfDrawing.h"
#include "platform/tesvik/TesvikLibrary.h"
#include "platform/tesvik/Utf8Path.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>

namespace {

// A drawing for a source whose picture size is not known yet is drawn this large.
constexpr int32_t DrawingFallbackWidth = 1024;
constexpr int32_t DrawingFallbackHeight = 768;

constexpr int32_t OverlayInvalidArg = int32_t(0x80070057u); // E_INVALIDARG

// The mutex covers every field here. It is not recursive, so EntryOf, SaveLocked and
// SetWaterLocked run with it already held and must not take it again.
struct Overlays {
    std::mutex mutex;
    std::map<TesvikHandle, TesvikOverlay> byHandle;
    // A COLORREF keeps red in its lowest byte, so 0x0000FF is red. Kind 0 means no marker is shown
    // until one is set.
    MarkerGeoSettings geo{0, 0x0000FF, 0, 20, 20, 20, 20, 0, 0, 0};
    // Right bottom, medium, the scale shown (the microscope's scale bar) in yellow.
    MarkerTextSettings txt{4, 3, 0, 0, 3, 1, 0, 0x00FFFF, 0, 0x00FF00, 0, 0xFF0000};
    // Held as 0 or 1: both the setter and the file reader turn other non-zero values into 1.
    int32_t captureAfter = 0;
    std::string storePath; // where the settings are kept between runs; empty: not kept
    // The watermark as last set or placed on any source: a source opened later in the run shows
    // it too, as it shows the marker.
    TesvikOverlay water;
};

// Copies the watermark fields alone and leaves bar, texts and marker as they are. A watermark
// field added to TesvikOverlay has to be added here too, or sources opened later would not receive
// it.
void CopyWatermark(const TesvikOverlay& from, TesvikOverlay& to)
{
    to.waterPath = from.waterPath;
    to.waterBitmap = from.waterBitmap;
    to.waterLiveWidth = from.waterLiveWidth;
    to.waterLiveHeight = from.waterLiveHeight;
    to.waterX = from.waterX;
    to.waterY = from.waterY;
    to.waterAngle = from.waterAngle;
}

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
    // An existing entry is left as it is, so the program-wide values are copied once, at a
    // source's first use. Map nodes do not move, so the returned pointer outlasts other
    // insertions, but it may be used only under the lock because TesvikForgetOverlay erases
    // entries.
    auto [it, added] = o.byHandle.try_emplace(handle);
    if (added) {
        it->second.geo = o.geo;
        it->second.txt = o.txt;
        CopyWatermark(o.water, it->second);
    }
    return &it->second;
}

// Null counts as empty text; building a string straight from a null pointer is undefined.
std::u16string Text(const char16_t* s)
{
    return s ? std::u16string(s) : std::u16string();
}

// The field order and sizes matter, as the caller's 40 header bytes are copied straight over this
// record.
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

// The settings file: a tag, then the two records and the capture switch, little-endian.
constexpr char StoreTag[4] = {'O', 'V', 'L', '1'};
// 4 + 40 + 48 + 4 = 96 bytes. Changing either record changes this size, and files written before
// are then refused on reading.
constexpr size_t StoreSize = 4 + sizeof(MarkerGeoSettings) + sizeof(MarkerTextSettings) + 4;

// Writes the settings under a temporary name and renames it into place, so a failed write
// leaves the former file whole. Called with the lock held.
void SaveLocked(const Overlays& o)
{
    if (o.storePath.empty())
        return;
    uint8_t bytes[StoreSize];
    std::memcpy(bytes, StoreTag, 4);
    std::memcpy(bytes + 4, &o.geo, sizeof o.geo);
    std::memcpy(bytes + 4 + sizeof o.geo, &o.txt, sizeof o.txt);
    std::memcpy(bytes + 4 + sizeof o.geo + sizeof o.txt, &o.captureAfter, 4);
    std::error_code ec;
    // A failure here is not reported: without the folder the open below fails too, and the
    // settings stay in memory for this run.
    std::filesystem::create_directories(std::filesystem::path(o.storePath).parent_path(), ec);
    const std::string temp = o.storePath + ".new";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f)
        return;
    const bool written = std::fwrite(bytes, 1, sizeof bytes, f) == sizeof bytes;
    // The close is checked as well, since buffered bytes may reach the disk only then.
    if (std::fclose(f) != 0 || !written) {
        std::remove(temp.c_str());
        return;
    }
    // The temporary file lies in the same folder, so the rename stays within one file system and
    // replaces the former file in one step.
    std::filesystem::rename(temp, o.storePath, ec);
    if (ec)
        std::remove(temp.c_str());
}

} // namespace

void TesvikKeepMarkerSettings(const std::string& path)
{
    Overlays& o = TheOverlays();
    std::lock_guard lock(o.mutex);
    // Set before the file is read, so a first run without a file still saves later changes there.
    // An empty path turns saving off.
    o.storePath = path;
    if (path.empty())
        return;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return;
    // One byte more than a valid file: a longer one gives 97 bytes read instead of 96 and is
    // refused rather than taken for its first part.
    uint8_t bytes[StoreSize + 1];
    const size_t got = std::fread(bytes, 1, sizeof bytes, f);
    std::fclose(f);
    // Only a file of exactly the known size and tag is taken; anything else keeps the defaults.
    if (got != StoreSize || std::memcmp(bytes, StoreTag, 4) != 0)
        return;
    std::memcpy(&o.geo, bytes + 4, sizeof o.geo);
    std::memcpy(&o.txt, bytes + 4 + sizeof o.geo, sizeof o.txt);
    int32_t after = 0;
    std::memcpy(&after, bytes + 4 + sizeof o.geo + sizeof o.txt, 4);
    o.captureAfter = after != 0 ? 1 : 0;
}

// Takes XDG_CONFIG_HOME first, then .config under HOME. With HOME=/home/u, company "A/B" and
// product "C" the result is /home/u/.config/A_B/C/videooverlay.bin.
std::string TesvikMarkerSettingsPath(const std::u16string& company, const std::u16string& product)
{
    if (company.empty() || product.empty())
        return {};
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    std::filesystem::path base;
    if (xdg && *xdg)
        base = xdg;
    else if (home && *home)
        base = std::filesystem::path(home) / ".config";
    else
        return {};
    // Names from the program, kept to one level each.
    const auto level = [](const std::u16string& name) {
        std::string part = TesvikUtf8(name);
        for (char& c : part)
            if (c == '/')
                c = '_';
        // These two names would stay in the folder or climb out of it, so they become an ordinary
        // name.
        return part == "." || part == ".." ? std::string("_") : part;
    };
    return (base / level(company) / level(product) / "videooverlay.bin").string();
}

void marker_get_geo(MarkerGeoSettings* out)
{
    if (!out)
        return;
    std::lock_guard lock(TheOverlays().mutex);
    *out = TheOverlays().geo;
}

// Changes the default for sources that have no entry yet and saves it; a source with an entry
// keeps its own copy, which tesvik_put_markergeo replaces.
void marker_set_geo(const MarkerGeoSettings* settings)
{
    if (!settings)
        return;
    std::lock_guard lock(TheOverlays().mutex);
    TheOverlays().geo = *settings;
    SaveLocked(TheOverlays());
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
    SaveLocked(TheOverlays());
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
    SaveLocked(TheOverlays());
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
    // The comparison is also false for NaN, so that ends up as 0, no bar, just like a negative
    // length.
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
    // An unknown handle is reported ahead of missing settings, so null settings give E_INVALIDARG
    // only for an open source.
    if (!e || !settings)
        return e ? OverlayInvalidArg : TesvikUnexpected;
    e->geo = *settings;
    return 0;
}

int32_t tesvik_put_markertxt(TesvikHandle handle, const MarkerTextSettings* settings)
{
    Overlays& o = TheOverlays();
    std::lock_guard lock(o.mutex);
    TesvikOverlay* e = EntryOf(o, handle);
    if (!e || !settings)
        return e ? OverlayInvalidArg : TesvikUnexpected;
    e->txt = *settings;
    return 0;
}

namespace {

int32_t SetWaterLocked(TesvikOverlay* e, const WatermarkSource* source, int32_t liveWidth,
                       int32_t liveHeight);

} // namespace

int32_t tesvik_set_water(TesvikHandle handle, const WatermarkSource* source, int32_t liveWidth,
                         int32_t liveHeight, const char16_t*)
{
    Overlays& o = TheOverlays();
    std::lock_guard lock(o.mutex);
    TesvikOverlay* e = EntryOf(o, handle);
    if (!e)
        return TesvikUnexpected;
    const int32_t result = SetWaterLocked(e, source, liveWidth, liveHeight);
    // Runs after a refusal too. SetWaterLocked has dropped the old picture by then, so sources
    // opened later start without a watermark as well.
    CopyWatermark(*e, o.water);
    return result;
}

namespace {

int32_t SetWaterLocked(TesvikOverlay* e, const WatermarkSource* source, int32_t liveWidth,
                       int32_t liveHeight)
{
    // The old watermark goes before the new one is checked, so a refused call leaves the source
    // with none. Position and angle start again at 0, while the new live size is kept in every
    // case.
    e->waterPath.clear();
    e->waterBitmap.clear();
    e->waterLiveWidth = liveWidth;
    e->waterLiveHeight = liveHeight;
    e->waterX = e->waterY = e->waterAngle = 0;
    if (!source || (!source->path && !source->bitmap))
        return 0; // no watermark
    // A bitmap wins when both a bitmap and a path are given.
    if (source->bitmap) {
        BitmapHeader h;
        // Copied out because the caller's pointer need not be aligned for the record.
        std::memcpy(&h, source->bitmap, sizeof h);
        // A positive height means bottom-up rows; top-down bitmaps, which have a negative height,
        // are refused.
        if (h.biSize != sizeof h || h.biBitCount != 32 || h.biCompression != 0 || h.biWidth <= 0 ||
            h.biHeight <= 0 || h.biWidth > 32768 || h.biHeight > 32768)
            return OverlayInvalidArg;
        // Reckoned in size_t, since the largest sides give 4 GiB of rows, too much for 32 bits. A
        // 100 x 50 bitmap takes 40 + 100 * 4 * 50 = 20040 bytes, and the caller must supply that
        // many, as the pointer carries no length.
        const size_t bytes = sizeof h + size_t(h.biWidth) * 4 * size_t(h.biHeight);
        const auto* p = static_cast<const uint8_t*>(source->bitmap);
        e->waterBitmap.assign(p, p + bytes);
        return 0;
    }
    // Drawings: DXF is read and drawn at the size of the live picture; DWG, a closed format
    // without a reader at hand, is refused.
    e->waterPath = Text(source->path);
    const std::string path = TesvikUtf8(e->waterPath);
    const std::string extension = std::filesystem::path(path).extension().string();
    // The extension includes its dot, hence four characters. Setting bit 0x20 lowers the letters,
    // so ".DXF" and ".dxf" both pass.
    if (extension.size() != 4 || (extension[1] | 0x20) != 'd' || (extension[2] | 0x20) != 'x' ||
        (extension[3] | 0x20) != 'f') {
        e->waterPath.clear();
        return OverlayInvalidArg;
    }
    DxfDrawing drawing;
    std::vector<uint8_t> picture;
    // The picture stays empty when reading fails, so the one check below covers failures of both
    // reading and drawing.
    if (ReadDxfDrawing(path, &drawing, nullptr))
        picture = RenderDxfDrawing(drawing, liveWidth > 0 ? liveWidth : DrawingFallbackWidth,
                                   liveHeight > 0 ? liveHeight : DrawingFallbackHeight);
    if (picture.empty()) {
        e->waterPath.clear();
        return OverlayInvalidArg;
    }
    e->waterBitmap = std::move(picture);
    return 0;
}

// Both halves pass through uint32_t so that a negative x does not spread its sign into y: x = -1,
// y = 2 gives 0x00000002FFFFFFFF.
int64_t PackOffset(int32_t x, int32_t y)
{
    return int64_t(uint64_t(uint32_t(y)) << 32 | uint64_t(uint32_t(x)));
}

// The sum is made in 64 bits, so a huge step cannot overflow before it is limited: 40 + 30 within
// -50..50 gives 50.
int32_t AddClamped(int32_t value, int32_t step, int32_t low, int32_t high)
{
    return int32_t(std::clamp<int64_t>(int64_t(value) + step, low, high));
}

} // namespace

// EntryOf may make the entry here, so a source without a watermark of its own answers 1 when it
// inherits the shared one.
int32_t tesvik_water_can(TesvikHandle handle)
{
    Overlays& o = TheOverlays();
    std::lock_guard lock(o.mutex);
    const TesvikOverlay* e = EntryOf(o, handle);
    return e && !e->waterBitmap.empty() ? 1 : 0;
}

int64_t tesvik_water_move(TesvikHandle handle, int32_t dx, int32_t dy)
{
    Overlays& o = TheOverlays();
    std::lock_guard lock(o.mutex);
    TesvikOverlay* e = EntryOf(o, handle);
    if (!e || e->waterBitmap.empty())
        return 0;
    // The watermark stays within reach of the picture: one picture size either way.
    const int32_t spanX = std::max(e->waterLiveWidth, 1), spanY = std::max(e->waterLiveHeight, 1);
    // With a live width of 640, moving from 600 by 100 stops at 640. A width of 0 or less still
    // leaves a range of -1..1, so the lower limit stays below the upper one.
    e->waterX = AddClamped(e->waterX, dx, -spanX, spanX);
    e->waterY = AddClamped(e->waterY, dy, -spanY, spanY);
    o.water.waterX = e->waterX;
    o.water.waterY = e->waterY;
    return PackOffset(e->waterX, e->waterY);
}

int32_t tesvik_water_rotate(TesvikHandle handle, int32_t milliDegrees)
{
    Overlays& o = TheOverlays();
    std::lock_guard lock(o.mutex);
    TesvikOverlay* e = EntryOf(o, handle);
    if (!e || e->waterBitmap.empty())
        return 0;
    constexpr int64_t Turn = 360000;
    // The remainder keeps the sign of its left side in C++, so a full turn is added and reduced
    // again: 0 turned by -90000 gives 270000.
    e->waterAngle = int32_t(((int64_t(e->waterAngle) + milliDegrees) % Turn + Turn) % Turn);
    o.water.waterAngle = e->waterAngle;
    return e->waterAngle;
}

int32_t tesvik_markergeo_can(TesvikHandle handle)
{
    Overlays& o = TheOverlays();
    std::lock_guard lock(o.mutex);
    const TesvikOverlay* e = EntryOf(o, handle);
    return e && e->geo.kind >= 1 && e->geo.kind <= 5 ? 1 : 0;
}

// Works for kind 0 as well. Unlike a watermark move, it changes this source alone and neither the
// program-wide marker nor the settings file.
int64_t tesvik_markergeo_move(TesvikHandle handle, int32_t dx, int32_t dy)
{
    Overlays& o = TheOverlays();
    std::lock_guard lock(o.mutex);
    TesvikOverlay* e = EntryOf(o, handle);
    if (!e)
        return 0;
    e->geo.xOffset = AddClamped(e->geo.xOffset, dx, -50, 50);
    e->geo.yOffset = AddClamped(e->geo.yOffset, dy, -50, 50);
    return PackOffset(e->geo.xOffset, e->geo.yOffset);
}

// Hands out a full copy, bitmap bytes included, so the caller can draw from it without holding the
// lock while setters change the entry.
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

// Harmless for a handle without an entry. While the source can still be found, a later call
// through EntryOf would make the entry anew.
void TesvikForgetOverlay(TesvikHandle handle)
{
    Overlays& o = TheOverlays();
    std::lock_guard lock(o.mutex);
    o.byHandle.erase(handle);
}
