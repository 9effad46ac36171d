// CameraOpen: the enumeration order, duplicate names, the prefixes and the open road to a row's
// factory.
#include "sdk/api/CameraOpen.h"

#include "sdk/api/ApiTrace.h"
#include "sdk/api/Log.h"
#include "sdk/api/PrivateFlags.h"
#include "sdk/api/TextConvert.h"
#include "sdk/api/camera/CameraRegistry.h"
#include "sdk/api/camera/ImplUsb.h"
#include "sdk/device/ModelTable.h"
#include "sdk/platform/DeviceDirectory.h"
#include "sdk/platform/UsbDeviceId.h"

#include <chrono>
#include <cstring>
#include <map>
#include <mutex>

namespace pelmora {
namespace {

// Lists the cameras present as device records and opens one from an id text. Listing matches USB
// devices against the model table, lets the extra source append records and then numbers repeated
// names. Opening splits id from options, waits for late closes, and then asks the extra source for
// a "~" id or calls the factory of the product's table row. This mutex guards g_source and stays
// held while the source's functions run, so they must not call SetCameraSource, EnumCameras or a
// "~" open on the same thread.
std::mutex g_sourceMutex;
CameraSource g_source;

void CopyText(char16_t (&field)[64], std::u16string_view text)
{
    // Leaves room for the terminator: a text of 70 units keeps its first 63, and the fill zeroes
    // the rest of the field.
    const size_t n = std::min<size_t>(text.size(), 63);
    std::memcpy(field, text.data(), n * sizeof(char16_t));
    std::fill(field + n, field + 64, u'\0');
}

std::u16string FieldText(const char16_t (&field)[64])
{
    size_t n = 0;
    // The bound of 64 also ends the scan for a field that has no terminator.
    while (n < 64 && field[n] != 0)
        ++n;
    return std::u16string(field, n);
}

void EnsureFactories()
{
    // Has to run before OpenInternal looks at the row, because a row with a null factory is
    // refused.
    InstallRowFactory(&UsbCameraFactory);
}

} // namespace

void SetCameraSource(const CameraSource& source)
{
    // Waits for a running enumerate or open of the old source, so once this returns no call made
    // under the lock is still using the old functions.
    std::lock_guard lock(g_sourceMutex);
    g_source = source;
}

std::optional<OpenRequest> ParseOpenId(std::u16string_view text)
{
    if (text.empty())
        return std::nullopt;
    OpenRequest r;
    std::u16string_view id = text;
    if (id.front() == u'$') {
        r.options = u"wb=rgb;ae=false";
        id.remove_prefix(1);
    } else if (id.front() == u'@') {
        r.options = u"wb=rgb;ae=true";
        id.remove_prefix(1);
    } else {
        r.options = u"wb=temptint;ae=true";
    }
    const size_t semi = id.find(u';');
    if (semi != std::u16string_view::npos) {
        // The substring starts at the semicolon, which then separates the defaults from the
        // caller's options: "$abc;x=1" gives id "abc" and options "wb=rgb;ae=false;x=1".
        r.options += id.substr(semi);
        id = id.substr(0, semi);
    }
    // May be empty, as for "$" or ";x=1"; OpenInternal refuses that case.
    r.id = std::u16string(id);
    return r;
}

std::vector<PelmoraDeviceRecord> EnumCameras(bool withoutFilterWheels)
{
    std::vector<PelmoraDeviceRecord> list;
    const std::vector<UsbDeviceInfo> present = Devices().Enumerate(kCameraVendorId);
    const ModelTable& table = Models();
    for (int row = 0; row < table.UsedRows(); ++row) {
        const ModelTableRow& r = table.Row(row);
        if (withoutFilterWheels && (r.model->flags & ModelFlag::FilterWheel) != 0)
            continue;
        for (uint16_t pid : r.productIds) {
            // A zero entry stands for no product; OpenInternal refuses product id 0 as well.
            if (pid == 0)
                continue;
            // Looping over the index outside the device loop sorts equal products by index,
            // whatever order Enumerate gave. A device whose index reaches kDeviceIndexLimit is not
            // listed.
            for (uint32_t index = 0; index < kDeviceIndexLimit; ++index) {
                for (const UsbDeviceInfo& d : present) {
                    if (d.productId != pid || d.index != index)
                        continue;
                    PelmoraDeviceRecord rec{};
                    CopyText(rec.displayName, r.model->name ? r.model->name : u"");
                    CopyText(rec.id, d.id);
                    rec.model = r.model;
                    list.push_back(rec);
                }
            }
        }
    }
    {
        std::lock_guard lock(g_sourceMutex);
        if (g_source.enumerate != nullptr)
            g_source.enumerate(list);
    }
    if (list.size() > 1) {
        // Totals are needed before the first name is changed, since a name gets a number only if
        // it occurs again. "Cam", "X", "Cam" becomes "Cam #1", "X", "Cam #2".
        std::map<std::u16string, int> total;
        for (const PelmoraDeviceRecord& rec : list)
            ++total[FieldText(rec.displayName)];
        std::map<std::u16string, int> seen;
        for (PelmoraDeviceRecord& rec : list) {
            const std::u16string name = FieldText(rec.displayName);
            if (total[name] < 2)
                continue;
            // With " #1" the name keeps at most 60 units, so name and suffix fit the 63 that
            // CopyText stores.
            const std::string suffix = " #" + std::to_string(++seen[name]);
            // The number is kept when the name has to give way for it.
            std::u16string numbered = name.substr(0, 63 - suffix.size()) + Utf16(suffix);
            CopyText(rec.displayName, numbered);
        }
    }
    return list;
}

uint32_t CopyRecords(const std::vector<PelmoraDeviceRecord>& records, PelmoraDeviceRecord* out)
{
    const size_t n = std::min<size_t>(records.size(), kPelmoraMaxDevices);
    // With a null out nothing is copied, yet the capped count is still returned.
    if (out != nullptr && n != 0)
        std::memcpy(out, records.data(), n * sizeof(PelmoraDeviceRecord));
    return static_cast<uint32_t>(n);
}

IPelmora* OpenInternal(std::u16string_view text)
{
    if (TraceOn())
        LogPrintf("%s: %s", "OpenInternal", Utf8(text).c_str());
    const std::optional<OpenRequest> req = ParseOpenId(text);
    if (!req)
        return nullptr;
    if (text.find(u';') != std::u16string_view::npos && TraceOn())
        LogPrintf("%s: id = %s, param = %s", "OpenInternal", Utf8(req->id).c_str(),
                  Utf8(req->options).c_str());
    if (req->id.empty())
        return nullptr;
    // A camera closed inside its own callback lets go of its device on a thread of its own; an
    // open right after that close finds the device free.
    WaitForLaterCloses(std::chrono::milliseconds(10000));
    // Tested after the prefix was removed, so "$~abc" reaches the source as "abc" with the "$"
    // defaults.
    if (req->id.front() == u'~') {
        const std::u16string_view rest = std::u16string_view(req->id).substr(1);
        std::lock_guard lock(g_sourceMutex);
        if (rest.empty() || g_source.open == nullptr)
            return nullptr;
        return g_source.open(rest, req->options);
    }
    const std::optional<UsbDeviceId> parsed = ParseDeviceId(req->id);
    if (!parsed || parsed->productId == 0)
        return nullptr;
    EnsureFactories();
    const ModelTableRow* row = Models().FindByProductId(parsed->productId);
    if (row == nullptr || row->factory == nullptr)
        return nullptr;
    if (TraceOn())
        LogPrintf("%s: %s, %s", "OpenInternal", Utf8(row->model->name).c_str(), row->modelId);
    auto store = std::make_unique<Implcfg>(SettingsKeyFor(row->model), req->options);
    // The factory owns the store from here on.
    return row->factory(req->id.c_str(), store.release(), row->model);
}

IPelmora* OpenFirst(char16_t prefix)
{
    // Filter-wheel models are included here, so the first record can be one of them.
    const std::vector<PelmoraDeviceRecord> list = EnumCameras(false);
    if (list.empty())
        return nullptr;
    std::u16string id = FieldText(list.front().id);
    // The prefix goes back in front of the plain id so that ParseOpenId turns it into options
    // again; 0 leaves the defaults used for an id without a prefix.
    if (prefix != 0)
        id.insert(id.begin(), prefix);
    return OpenInternal(id);
}

} // namespace pelmora
