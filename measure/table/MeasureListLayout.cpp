// The measurement list's column layout and its three stored values.
#include "measure/table/MeasureListLayout.h"

#include "measure/table/ListCatalogues.h"
#include "platform/i18n/I18n.h"
#include "platform/win/RegistryKey.h"
#include "platform/win/ScreenDpi.h"

#include <QByteArray>
#include <QtEndian>

#include <algorithm>
#include <set>

namespace {

// The position in this array is the column key, and SaveListColumnLayout stores that key in the
// registry. Reordering entries would therefore give stored layouts different columns.
const std::array<const char*, kBuiltinColumnCount> kCaptionKeys{
    "ids_index",     "ids_name",      "ids_sheet2",     "ids_sheet3",  "ids_sheet4",
    "ids_sheet5",    "ids_angle",     "ids_sheet7",     "ids_sheet8",  "ids_sheet9",
    "ids_width",     "ids_height",    "ids_ecce",       "ids_avgang",  "ids_avglength",
    "ids_starddev",  "ids_radius",    "ids_hollowness", "ids_pdegree", "ids_fratio",
    "ids_perimeter", "ids_ttllength", "ids_segts",      "ids_edges",   "ids_meanintensity",
    "ids_type"};

// Marks a stored order entry as a user column; the remaining bits are its position in
// ColumnTypeCatalogue, so 0x80000002 is the third type. Built-in columns are stored as their plain
// key.
constexpr uint32_t kUserBit = 0x80000000u;

// Reads one array value: 512 bytes as is, an older length for its leading slots.
void ReadArray(const RegistryKey& key, const char* name, std::array<uint32_t, kListSlots>& a,
               bool fillOrder)
{
    const std::optional<QByteArray> raw = key.queryBinary(QLatin1String(name));
    // A missing value leaves the array as the caller filled it, so the caller's defaults stand. A
    // value of unexpected length is treated the same way.
    if (!raw)
        return;
    const qsizetype n = raw->size();
    // Lengths in bytes at four per slot: 52 holds 13 slots and 104 holds 26.
    static const std::set<qsizetype> older{52, 80, 96, 100, 104};
    if (n != qsizetype(kListSlots * 4) && !older.count(n))
        return;
    if (fillOrder)
        a.fill(0);
    for (qsizetype i = 0; i < n / 4; ++i)
        a[size_t(i)] = qFromLittleEndian<uint32_t>(raw->constData() + i * 4);
    // A short order knows nothing of the later built-in columns, so they are added under their own
    // slot number: 52 bytes fill slots 0 to 12, and 13 to 25 get keys 13 to 25. In a full-length
    // value a zero means the end of the order and is kept.
    if (fillOrder && n != qsizetype(kListSlots * 4))
        for (size_t i = 1; i < size_t(kBuiltinColumnCount); ++i)
            if (a[i] == 0)
                a[i] = uint32_t(i);
}

QByteArray PackArray(const std::array<uint32_t, kListSlots>& a)
{
    // The full length is written even when few slots are used, which is how ReadArray tells this
    // form from the older ones.
    QByteArray out(kListSlots * 4, '\0');
    for (size_t i = 0; i < a.size(); ++i)
        qToLittleEndian<uint32_t>(a[i], out.data() + i * 4);
    return out;
}

} // namespace

bool MeasureListLayout::IsShown(int32_t slot) const
{
    if (slot < 0 || slot >= kListSlots || !visible[size_t(slot)])
        return false;
    return slot == 0 || key[size_t(slot)] != 0;
}

MeasureListLayout& LiveListLayout()
{
    // Built on the first call and handed out by reference, so a change made through one caller is
    // seen by the others.
    static MeasureListLayout layout = MakeDefaultListLayout();
    return layout;
}

const char* BuiltinColumnCaptionKey(int32_t key)
{
    // Gives null for user columns and keys out of range, so the result needs a test before use.
    return key >= 0 && key < kBuiltinColumnCount ? kCaptionKeys[size_t(key)] : nullptr;
}

MeasureListLayout MakeDefaultListLayout()
{
    MeasureListLayout l;
    for (int32_t i = 0; i < kBuiltinColumnCount; ++i) {
        l.key[size_t(i)] = i;
        // Keys 0 to 12 start visible; 13 to 25 have a slot but start hidden.
        l.visible[size_t(i)] = i <= 12 ? 1 : 0;
        // 96 pixels at 96 dpi, scaled to the screen: 144 at 144 dpi.
        l.width[size_t(i)] = MulDiv(96, ScreenDpi.horizontalDpi, 96);
    }
    return l;
}

void AppendShownUserColumns(MeasureListLayout& layout)
{
    // Expects the built-in columns to occupy the slots before this one, as MakeDefaultListLayout
    // leaves them. Types that are not shown take no slot, so no gap arises, and types beyond the
    // last slot are dropped.
    size_t slot = kBuiltinColumnCount;
    for (const auto& t : ColumnTypeCatalogue()) {
        if (!t->shown)
            continue;
        if (slot >= size_t(kListSlots))
            break;
        layout.caption[slot] = t->name;
        layout.key[slot] = t->key;
        layout.width[slot] = MulDiv(96, ScreenDpi.horizontalDpi, 96);
        layout.visible[slot] = 1;
        ++slot;
    }
}

bool ValidateListColumnLayout(MeasureListLayout& out, const std::array<uint32_t, kListSlots>& order,
                              const std::array<uint32_t, kListSlots>& widths,
                              const std::array<uint32_t, kListSlots>& visible)
{
    // The index and the name are pinned to the first two slots. An order that was never stored is
    // all zeros and fails here too.
    if (order[0] != 0 || order[1] != 1)
        return false;
    std::set<uint32_t> seen;
    bool ended = false;
    // After the first zero nothing but zeros may follow, and no column may appear twice: 0, 1, 5,
    // 0, 7 is refused, as is 0, 1, 5, 5.
    for (size_t i = 1; i < order.size(); ++i) {
        if (order[i] == 0) {
            ended = true;
            continue;
        }
        if (ended || !seen.insert(order[i]).second)
            return false;
    }
    const auto& catalogue = ColumnTypeCatalogue();
    const uint32_t maxWidth = uint32_t(MulDiv(512, ScreenDpi.horizontalDpi, 96));
    std::set<int32_t> users;
    for (size_t k = 0; k < order.size(); ++k) {
        if (k >= 1 && order[k] == 0)
            break;
        // From here on out is filled while the checks go on, so a false can leave it half changed.
        // Callers should pass a copy, as InitMeasureListLayout does.
        out.visible[k] = int32_t(visible[k] != 0);
        uint32_t w = widths[k];
        // Zero stands for no stored width and takes the default; other widths are held between 16
        // pixels and 512 scaled by the dpi.
        if (w == 0)
            w = uint32_t(MulDiv(96, ScreenDpi.horizontalDpi, 96));
        w = std::clamp<uint32_t>(w, 16, maxWidth);
        out.width[k] = int32_t(w);
        if (k == 0) {
            out.key[0] = 0;
            continue;
        }
        if (order[k] & kUserBit) {
            const size_t n = order[k] & ~kUserBit;
            if (n >= catalogue.size())
                return false;
            out.key[k] = catalogue[n]->key;
            out.caption[k] = catalogue[n]->name;
            users.insert(catalogue[n]->key);
        } else {
            if (order[k] < 1 || order[k] >= uint32_t(kBuiltinColumnCount))
                return false;
            out.key[k] = int32_t(order[k]);
        }
    }
    // A layout that lacks a place for one of the catalogue's types is refused as a whole, for
    // instance after a type was added since it was saved.
    for (const auto& t : catalogue)
        if (!users.count(t->key))
            return false;
    return true;
}

bool LoadListColumnLayout(const RegistryKey& key, MeasureListLayout& layout)
{
    std::array<uint32_t, kListSlots> order{};
    std::array<uint32_t, kListSlots> vis{};
    std::array<uint32_t, kListSlots> widths{};
    // These defaults count only for slots that the stored value does not cover.
    for (size_t i = 0; i < vis.size(); ++i)
        vis[i] = (i <= 6 || (i >= 9 && i <= 12)) ? 1 : 0;
    ReadArray(key, "MeasureListOrder", order, true);
    ReadArray(key, "MeasureListVisible", vis, false);
    ReadArray(key, "MeasureListWidth", widths, false);
    return ValidateListColumnLayout(layout, order, widths, vis);
}

void SaveListColumnLayout(const RegistryKey& key, const MeasureListLayout& layout)
{
    std::array<uint32_t, kListSlots> order{};
    std::array<uint32_t, kListSlots> vis{};
    std::array<uint32_t, kListSlots> widths{};
    const auto& catalogue = ColumnTypeCatalogue();
    // A column whose type is gone leaves no hole: a zero inside the order would make the next
    // start throw the whole layout away.
    size_t out = 0;
    // Reads slot i and writes slot out, closing the gaps. Order, visibility and width move
    // together, so the three stored arrays stay in step.
    for (size_t i = 0; i < size_t(kListSlots); ++i) {
        const int32_t k = layout.key[i];
        uint32_t stored = 0;
        if (i == 0) {
            stored = 0;
        } else if (k == 0) {
            continue;
        } else if (k < kBuiltinColumnCount) {
            stored = uint32_t(k);
        } else {
            auto it = std::find_if(catalogue.begin(), catalogue.end(),
                                   [k](const auto& t) { return t->key == k; });
            if (it == catalogue.end())
                continue;
            stored = kUserBit | uint32_t(it - catalogue.begin());
        }
        order[out] = stored;
        vis[out] = uint32_t(layout.visible[i] != 0);
        // A negative width is stored as 0, which loading turns back into the default width.
        widths[out] = uint32_t(std::max(0, layout.width[i]));
        ++out;
    }
    key.setBinary(QStringLiteral("MeasureListOrder"), PackArray(order));
    key.setBinary(QStringLiteral("MeasureListVisible"), PackArray(vis));
    key.setBinary(QStringLiteral("MeasureListWidth"), PackArray(widths));
}

void RefreshListColumnNames(MeasureListLayout& layout)
{
    for (size_t i = 0; i < size_t(kListSlots); ++i) {
        const int32_t k = layout.key[i];
        if (k >= kFirstUserColumnKey) {
            for (const auto& t : ColumnTypeCatalogue())
                if (t->key == k) {
                    layout.caption[i] = t->name;
                    // Works backwards as well: the catalogue's shown flag is set from the layout,
                    // the same flag AppendShownUserColumns reads to choose its columns.
                    t->shown = layout.visible[i] != 0;
                }
        } else if ((i == 0 || k != 0) && k < kBuiltinColumnCount) {
            layout.caption[i] = i18n_string(QString::fromLatin1(kCaptionKeys[size_t(k)]));
        }
    }
}

void InitMeasureListLayout(const RegistryKey* key)
{
    MeasureListLayout& live = LiveListLayout();
    live = MakeDefaultListLayout();
    if (key) {
        AppendShownUserColumns(live);
        // Loading works on a copy, so a refused layout leaves the default one with its shown user
        // columns in place.
        MeasureListLayout scratch = live;
        if (LoadListColumnLayout(*key, scratch))
            live = scratch;
    }
    // Comes last because the default layout sets no captions for built-in columns, and because the
    // shown flags must follow whichever layout was kept.
    RefreshListColumnNames(live);
}
