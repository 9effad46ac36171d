// Format table and descriptions of the image-file library, its default options and the option
// store.
#include "platform/imgora/ImgoraFormats.h"

#include "platform/imgora/Imgora.h"
#include "platform/win/RegistryStore.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <string>

namespace {

// Describes the image formats through constant tables and keeps the default options for each.
// Lookups walk the tables, and the two handed out as bare pointers end in a marker row. Options
// start from built-in values, which a choice stored in the registry replaces when it passes the
// checks. iopt_init opens that store and iopt_fini closes it; outside that span reading still
// gives the built-in values and storing fails. One mutex guards the shared store.
struct FormatRow {
    int32_t id;
    ImgoraFmtInfo info;
};

// Imgora_GetFmtInfo returns pointers into this table, so it must live as long as the program. It
// has no end marker and is walked by its own size.
const FormatRow Formats[] = {
    {ImgoraJpeg, {u"JPEG", u"JPEG Image", 0}},
    {ImgoraBmp, {u"BMP", u"Windows Bitmap", 0}},
    {ImgoraPng, {u"PNG", u"Portable Network Graphics", 0}},
    {ImgoraTiff, {u"TIFF", u"Tagged Image File", 0}},
    {ImgoraWebp, {u"WebP", u"WebP Image", 0}},
    {ImgoraJpeg2000, {u"JPEG 2000", u"JPEG 2000 Image", 0}},
    {ImgoraPnm, {u"PNM", u"Portable Any Map", 0}},
    {ImgoraTft, {u"TFT", u"Image with Measurements", ImgoraFmtHoldsMeasurements}},
};

// lock guards all other members. open and registry are separate states: with an empty company or
// product the store counts as open but has no registry.
struct OptionStore {
    std::mutex lock;
    bool open = false;
    uint64_t root = 0;
    std::u16string company;
    std::u16string product;
    // The user's chosen defaults live in the product's own registry file, beside the program's
    // settings, so a choice made in the preferences outlives the run.
    std::unique_ptr<RegistryStore> registry;
};

const QString OptionsKey = QStringLiteral("Imgora\\Options");

// The value name is the decimal id, "1" for JPEG, so renumbering ImgoraFormat would attach stored
// options to other formats.
QString FormatValueName(int32_t fmt)
{
    return QString::number(fmt);
}

// Clears the whole record first, so the option bytes, and the word of a format without options,
// are zero. The meaning of word depends on the format.
void BuiltInDefault(ImgoraOptions* out, int32_t fmt)
{
    std::memset(out, 0, sizeof *out);
    switch (fmt) {
    case ImgoraJpeg:
    case ImgoraWebp:
        out->word = 90;
        break;
    case ImgoraPng:
        out->word = 3;
        break;
    case ImgoraTiff:
        out->word = 1; // LZW: lossless and understood by every reader
        break;
    case ImgoraJpeg2000:
        out->word = 1000;
        break;
    default:
        break;
    }
}

// A stored word outside the format's range is not trusted: the file may have been edited or
// written by a later version.
bool WordInRange(int32_t fmt, uint32_t word)
{
    switch (fmt) {
    case ImgoraJpeg:
        return word >= 1 && word <= 100;
    case ImgoraWebp:
        // One more than JPEG allows, because 101 selects lossless WebP.
        return word >= 1 && word <= 101;
    case ImgoraPng:
        // Zero is a valid level, and word is unsigned, so only the upper end needs a test.
        return word <= 9;
    case ImgoraTiff:
        return word <= 2;
    case ImgoraJpeg2000:
        return word >= 1 && word <= 1000;
    default:
        return false;
    }
}

// Built on first use, which the language makes thread-safe. The lock is not taken here; each
// caller takes it before touching the members.
OptionStore& Store()
{
    static OptionStore store;
    return store;
}

// Folds ASCII letters only, which covers the extension table and does not depend on the locale.
char16_t Lower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
}

// Compares n characters of a, then requires b to end there: "jp" fails against "jpg" because b[2]
// is 'g'. A shorter b stops the loop at its terminator, provided a has no zero within n.
bool SameText(const char16_t* a, const char16_t* b, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return b[n] == 0;
}

} // namespace

const ImgoraExtFmt* Imgora_ExtFmt()
{
    // Several extensions may share one format. The null extension ends the table for callers that
    // walk it.
    static const ImgoraExtFmt table[] = {
        {u"bmp", ImgoraBmp},       {u"dib", ImgoraBmp},      {u"jpg", ImgoraJpeg},
        {u"jpeg", ImgoraJpeg},     {u"jpe", ImgoraJpeg},     {u"tft", ImgoraTft},
        {u"png", ImgoraPng},       {u"tif", ImgoraTiff},     {u"tiff", ImgoraTiff},
        {u"webp", ImgoraWebp},     {u"jp2", ImgoraJpeg2000}, {u"pbm", ImgoraPnm},
        {u"pgm", ImgoraPnm},       {u"ppm", ImgoraPnm},      {u"pnm", ImgoraPnm},
        {nullptr, ImgoraNoFormat},
    };
    return table;
}

const ImgoraFmtRecord* Imgora_FmtInfo()
{
    constexpr uint32_t Capture = ImgoraFmtCaptureSave;
    constexpr uint32_t Exif = ImgoraFmtExif;
    static const ImgoraFmtRecord table[] = {
        {ImgoraTiff, u"tif", u"TIFF", Capture | Exif},
        {ImgoraPng, u"png", u"PNG", Capture | Exif},
        {ImgoraJpeg, u"jpg", u"JPEG", Capture | Exif},
        {ImgoraBmp, u"bmp", u"BMP", Capture},
        {ImgoraWebp, u"webp", u"WebP", Capture | Exif},
        {ImgoraJpeg2000, u"jp2", u"JPEG 2000", Capture | Exif},
        {ImgoraPnm, u"pnm", u"PNM", 0},
        {ImgoraTft, u"tft", u"TFT", 0},
        {ImgoraNoFormat, nullptr, nullptr, 0},
    };
    return table;
}

bool Imgora_SupportExif(int32_t fmt)
{
    // Stops at the closing row with id 0, so ImgoraNoFormat and unknown ids both give false.
    for (const ImgoraFmtRecord* row = Imgora_FmtInfo(); row->fmt != ImgoraNoFormat; ++row)
        if (row->fmt == fmt)
            return (row->flags & ImgoraFmtExif) != 0;
    return false;
}

const ImgoraFmtInfo* Imgora_GetFmtInfo(int32_t fmt)
{
    for (const FormatRow& row : Formats)
        if (row.id == fmt)
            return &row.info;
    return nullptr;
}

int32_t Imgora_GetExtFmt(const char16_t* path)
{
    if (!path)
        return ImgoraNoFormat;
    size_t length = 0;
    size_t dot = size_t(-1);
    for (; path[length]; ++length) {
        // The last dot wins, and a separator cancels dots before it: "old.png/scan" has no
        // extension, while "shots.old/a.JPG" yields "JPG" and so ImgoraJpeg. Both slash kinds
        // count.
        if (path[length] == u'.')
            dot = length;
        else if (path[length] == u'/' || path[length] == u'\\')
            dot = size_t(-1);
    }
    if (dot == size_t(-1))
        return ImgoraNoFormat;
    const char16_t* ext = path + dot + 1;
    // A path ending in a dot gives length 0, which SameText matches to no row.
    const size_t extLength = length - dot - 1;
    for (const ImgoraExtFmt* row = Imgora_ExtFmt(); row->ext; ++row)
        if (SameText(ext, row->ext, extLength))
            return row->fmt;
    return ImgoraNoFormat;
}

void iopt_get_default(ImgoraOptions* out, int32_t fmt)
{
    if (!out)
        return;
    // Filled before anything can fail, so each later return leaves usable options in out.
    BuiltInDefault(out, fmt);
    if (!iopt_bDlg(fmt))
        return;
    OptionStore& s = Store();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.registry)
        return;
    const std::optional<RegistryValue> stored =
        s.registry->queryValue(OptionsKey, FormatValueName(fmt));
    // The type and exact size are checked before the copy below, which reads sizeof(ImgoraOptions)
    // bytes.
    if (!stored || stored->type != REG_BINARY ||
        stored->data.size() != qsizetype(sizeof(ImgoraOptions)))
        return;
    // Read into a local, so that a word out of range leaves both the built-in word and the
    // built-in bytes in out.
    ImgoraOptions read;
    std::memcpy(&read, stored->data.constData(), sizeof read);
    if (WordInRange(fmt, read.word))
        *out = read;
}

bool iopt_set_default(const ImgoraOptions* options, int32_t fmt)
{
    // Applies the same range test as iopt_get_default, so a choice that is accepted here will not
    // be rejected when read back.
    if (!options || !iopt_bDlg(fmt) || !WordInRange(fmt, options->word))
        return false;
    OptionStore& s = Store();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.registry)
        return false;
    // Stores the raw 12 bytes of the struct; if its size changed, values stored before would fail
    // the size check on reading and be ignored.
    return s.registry->setValue(
        OptionsKey, FormatValueName(fmt),
        RegistryValue::fromBinary(QByteArray(reinterpret_cast<const char*>(options),
                                             qsizetype(sizeof *options))));
}

// Lists the same formats as WordInRange and BuiltInDefault. A format added here but not in
// WordInRange could never have its options stored or read back.
bool iopt_bDlg(int32_t fmt)
{
    return fmt == ImgoraJpeg || fmt == ImgoraWebp || fmt == ImgoraPng || fmt == ImgoraTiff ||
           fmt == ImgoraJpeg2000;
}

void iopt_init(uint64_t registryRoot, const char16_t* company, const char16_t* product)
{
    OptionStore& s = Store();
    std::lock_guard<std::mutex> guard(s.lock);
    s.root = registryRoot;
    s.company = company ? company : u"";
    s.product = product ? product : u"";
    // Lets go of the previous store before a new one is made, so a repeated call does not hold two
    // at once.
    s.registry.reset();
    if (!s.company.empty() && !s.product.empty())
        s.registry = std::make_unique<RegistryStore>(QString::fromStdU16String(s.company),
                                                     QString::fromStdU16String(s.product));
    s.open = true;
}

// Dropping the registry object sends later reads back to the built-in defaults until iopt_init
// runs again.
void iopt_fini()
{
    OptionStore& s = Store();
    std::lock_guard<std::mutex> guard(s.lock);
    s.open = false;
    s.registry.reset();
    s.company.clear();
    s.product.clear();
}

bool iopt_initialised()
{
    OptionStore& s = Store();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.open;
}
