// The program-wide image metadata fields, their profile encoding and user FITS keywords.
#include "browser/files/MetadataList.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

// The member order must match the columns of kBuiltins, which fills it positionally. InitDefaults
// turns each row into one MetadataField.
struct BuiltinRow {
    const char16_t* key;
    // True gives the field the marker value, which keeps LoadSaved and SetValue from replacing it.
    bool automatic;
    // False keeps the field out of what Save writes for the microscope edition.
    bool inMicroscopeEdition;
    // Read only for the microscope edition; the astronomy edition enables each field regardless.
    bool enabledInMicroscope;
    // This and the next two are assigned to strings, so a missing name must be empty text and not
    // null.
    const char16_t* exif;
    const char16_t* fits;
    const char16_t* label;
    // Null means plain text. The pointer itself is copied into the field, as are key and the two
    // range texts, so they must point to literals.
    const char16_t* type;
    const char16_t* minText;
    const char16_t* maxText;
};

// key, automatic, inMicroscopeEdition, enabled (microscope), EXIF, FITS, label, type, range
// clang-format off
const BuiltinRow kBuiltins[] = {
    {u"model", 1, 1, 1, u"Model", u"INSTRUME", u"ids_model", nullptr, nullptr, nullptr},
    {u"sn", 1, 1, 1, u"SerialNumber", u"", u"ids_cameraid", nullptr, nullptr, nullptr},
    {u"imageid", 1, 1, 1, u"ImageUniqueID", u"", u"ids_imageid", nullptr, nullptr, nullptr},
    {u"datetimeorg", 1, 1, 1, u"DateTimeOriginal", u"DATE-OBS", u"ids_fitsdateobs", nullptr, nullptr, nullptr},
    {u"datetimedig", 1, 1, 1, u"DateTimeDigitized", u"DATE", u"", nullptr, nullptr, nullptr},
    {u"exptime", 1, 1, 1, u"ExposureTime", u"EXPTIME", u"ids_expti", nullptr, nullptr, nullptr},
    {u"copyright", 0, 1, 1, u"Copyright", u"", u"ids_copyright", nullptr, nullptr, nullptr},
    {u"observer", 0, 1, 1, u"Artist", u"OBSERVER", u"ids_observer", nullptr, nullptr, nullptr},
    {u"comment", 0, 1, 1, u"UserComment", u"COMMENT", u"ids_comment", nullptr, nullptr, nullptr},
    {u"description", 0, 1, 1, u"ImageDescription", u"NOTES", u"ids_desc", nullptr, nullptr, nullptr},
    {u"latitude", 0, 1, 1, u"Latitude", u"LATITUDE", u"ids_latitude", u"latitude", u"-90", u"90"},
    {u"longitude", 0, 1, 1, u"Longitude", u"LONGITUD", u"ids_longitude", u"longitude", u"-180", u"180"},
    {u"timestamp", 1, 1, 0, u"Timestamp", u"TIMESTAM", u"ids_timestamp", nullptr, nullptr, nullptr},
    {u"creator", 1, 0, 1, u"", u"CREATOR", u"ids_fitscreator", nullptr, nullptr, nullptr},
    {u"program", 1, 0, 1, u"", u"PROGRAM", u"ids_fitscreator", nullptr, nullptr, nullptr},
    {u"swcreate", 1, 0, 1, u"", u"SWCREATE", u"ids_fitsswcreate", nullptr, nullptr, nullptr},
    {u"imagetype", 1, 0, 1, u"", u"IMAGETYP", u"ids_fitsimagetype", nullptr, nullptr, nullptr},
    {u"sitelat", 0, 0, 1, u"", u"SITELAT", u"ids_latitude", nullptr, nullptr, nullptr},
    {u"sitelong", 0, 0, 1, u"", u"SITELONG", u"ids_longitude", nullptr, nullptr, nullptr},
    {u"telescope", 0, 0, 1, u"", u"TELESCOP", u"ids_telescope", nullptr, nullptr, nullptr},
    {u"exposure", 1, 0, 1, u"", u"EXPOSURE", u"ids_fitsexptime", nullptr, nullptr, nullptr},
    {u"gain", 1, 0, 1, u"", u"GAIN", u"ids_gain", nullptr, nullptr, nullptr},
    {u"title", 0, 0, 1, u"", u"TITLE", u"ids_title", nullptr, nullptr, nullptr},
    {u"focal", 0, 0, 1, u"", u"FOCALLEN", u"ids_fitsfocal", u"real", nullptr, nullptr},
    {u"ccdtemp", 1, 0, 1, u"", u"CCD-TEMP", u"ids_fitsccdtemp", nullptr, nullptr, nullptr},
    {u"settemp", 1, 0, 1, u"", u"SET-TEMP", u"ids_fitssettemp", nullptr, nullptr, nullptr},
    {u"object", 1, 0, 1, u"", u"OBJECT", u"ids_fitsobject", nullptr, nullptr, nullptr},
    {u"xpixsz", 1, 0, 1, u"", u"XPIXSZ", u"ids_fitsxpixsz", nullptr, nullptr, nullptr},
    {u"ypixsz", 1, 0, 1, u"", u"YPIXSZ", u"ids_fitsypixsz", nullptr, nullptr, nullptr},
    {u"xbinning", 1, 0, 1, u"", u"XBINNING", u"ids_fitsxbinning", nullptr, nullptr, nullptr},
    {u"ybinning", 1, 0, 1, u"", u"YBINNING", u"ids_fitsybinning", nullptr, nullptr, nullptr},
    {u"aptdia", 0, 0, 1, u"", u"APTDIA", u"ids_fitsaptdia", u"real", nullptr, nullptr},
    {u"filter", 0, 0, 1, u"", u"FILTER", u"ids_fitsfilter", nullptr, nullptr, nullptr},
    {u"airmass", 0, 0, 1, u"", u"AIRMASS", u"ids_fitsairmass", u"real", nullptr, nullptr},
    {u"aptarea", 0, 0, 1, u"", u"APTAREA", u"ids_fitsaptarea", u"real", nullptr, nullptr},
    {u"centaz", 0, 0, 1, u"", u"CENTAZ", u"ids_fitscentaz", u"real", nullptr, nullptr},
    {u"centalt", 0, 0, 1, u"", u"CENTALT", u"ids_fitscentalt", u"real", nullptr, nullptr},
    {u"rotatang", 0, 0, 1, u"", u"ROTATANG", u"ids_fitsrotatang", u"real", nullptr, nullptr},
    {u"author", 0, 0, 1, u"", u"AUTHOR", u"ids_author", nullptr, nullptr, nullptr},
    {u"origin", 0, 0, 1, u"", u"ORIGIN", u"ids_fitsorg", nullptr, nullptr, nullptr},
    {u"dec", 0, 0, 1, u"", u"DEC", u"ids_fitsdec", u"real", nullptr, nullptr},
    {u"decnom", 0, 0, 1, u"", u"DEC_NOM", u"ids_fitsdecnom", u"real", nullptr, nullptr},
    {u"decobj", 0, 0, 1, u"", u"DEC_OBJ", u"ids_fitsdecobj", nullptr, nullptr, nullptr},
    {u"decpnt", 0, 0, 1, u"", u"DEC_PNT", u"ids_fitsdecpnt", u"real", nullptr, nullptr},
    {u"decscx", 0, 0, 1, u"", u"DEC_SCX", u"ids_fitsdecscx", u"real", nullptr, nullptr},
    {u"decscy", 0, 0, 1, u"", u"DEC_SCY", u"ids_fitsdecscy", u"real", nullptr, nullptr},
    {u"decscz", 0, 0, 1, u"", u"DEC_SCZ", u"ids_fitsdecscz", u"real", nullptr, nullptr},
    {u"rascx", 0, 0, 1, u"", u"RA_SCX", u"ids_fitsrascx", u"real", nullptr, nullptr},
    {u"rascy", 0, 0, 1, u"", u"RA_SCY", u"ids_fitsrascy", u"real", nullptr, nullptr},
    {u"rascz", 0, 0, 1, u"", u"RA_SCZ", u"ids_fitsrascz", u"real", nullptr, nullptr},
    {u"detnam", 0, 0, 1, u"", u"DETNAM", u"ids_fitsdetnam", nullptr, nullptr, nullptr},
    {u"sunangle", 0, 0, 1, u"", u"SUNANGLE", u"ids_fitssunangle", u"real", nullptr, nullptr},
    {u"moonangl", 0, 0, 1, u"", u"MOONANGL", u"ids_fitsmoonangl", u"real", nullptr, nullptr},
    {u"objname", 0, 0, 1, u"", u"OBJNAME", u"ids_fitsobjname", nullptr, nullptr, nullptr},
    {u"obsid", 0, 0, 1, u"", u"OBS_ID", u"ids_fitsobsid", nullptr, nullptr, nullptr},
    {u"orientat", 0, 0, 1, u"", u"ORIENTAT", u"ids_fitsorientat", u"real", nullptr, nullptr},
    {u"papnt", 0, 0, 1, u"", u"PA_PNT", u"ids_fitspapnt", u"real", nullptr, nullptr},
    {u"ra", 0, 0, 1, u"", u"RA", u"ids_fitsra", u"real", nullptr, nullptr},
    {u"ranom", 0, 0, 1, u"", u"RA_NOM", u"ids_fitsranom", u"real", nullptr, nullptr},
    {u"raobj", 0, 0, 1, u"", u"RA_OBJ", u"ids_fitsraobj", u"real", nullptr, nullptr},
    {u"rapnt", 0, 0, 1, u"", u"RA_PNT", u"ids_fitsrapnt", u"real", nullptr, nullptr},
};
// clang-format on

std::vector<std::u16string_view> Split(std::u16string_view text, char16_t sep)
{
    // The parts are views into text and live no longer than it does. Empty parts are kept: "a;b;"
    // gives "a", "b" and an empty one, and empty text gives one empty part.
    std::vector<std::u16string_view> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(sep, start);
        if (at == std::u16string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

// The C runtime's decimal reading of a flag: leading blanks, sign, digits; 0
// for anything else.
long LeadingInteger(std::u16string_view text)
{
    std::string narrow;
    // A character outside ASCII becomes '?', which ends the number: "1" followed by such a
    // character still reads as 1.
    for (char16_t c : text)
        narrow.push_back(c < 0x80 ? char(c) : '?');
    return std::strtol(narrow.c_str(), nullptr, 10);
}

// The search resumes behind the inserted text; otherwise replacing "$" with "$1" would find its
// own output forever. The text searched for must not be empty.
void ReplaceAll(std::u16string& s, std::u16string_view from, std::u16string_view to)
{
    for (size_t at = 0; (at = s.find(from, at)) != std::u16string::npos; at += to.size())
        s.replace(at, from.size(), to);
}

// Only ASCII letters change, whatever the locale is.
char16_t Upper(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
}

bool EqualNoCase(std::u16string_view a, std::u16string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char16_t x, char16_t y) { return Upper(x) == Upper(y); });
}

} // namespace

// Rebuilds the built-in fields and leaves userFields alone. Run it before LoadSaved, which only
// updates fields that exist. References to earlier fields, and row identities made from their
// addresses, are no longer valid afterwards.
void MetadataList::InitDefaults(bool astronomyEdition)
{
    fields.clear();
    fields.reserve(std::size(kBuiltins));
    for (const BuiltinRow& r : kBuiltins) {
        MetadataField f;
        f.key = r.key;
        f.type = r.type;
        f.minText = r.minText;
        f.maxText = r.maxText;
        f.exifName = r.exif;
        f.fitsKeyword = r.fits;
        f.labelKey = r.label;
        f.enabled = astronomyEdition || r.enabledInMicroscope;
        f.inMicroscopeEdition = r.inMicroscopeEdition;
        // The value becomes exactly one marker character, the form IsAutomatic tests for.
        if (r.automatic)
            f.value.assign(1, MetadataAutoMarker);
        fields.push_back(std::move(f));
    }
}

// "$" has to go first, or the "$" of the later codes would be escaped again. "a=$5;" becomes
// "a=$15;", then "a=$15$2", then "a$3$15$2". The result holds no ";" or "=", so Split can cut the
// saved text at them.
std::u16string EscapeMetadataValue(std::u16string_view value)
{
    std::u16string s(value);
    ReplaceAll(s, u"$", u"$1");
    ReplaceAll(s, u";", u"$2");
    ReplaceAll(s, u"=", u"$3");
    return s;
}

// The reverse order matters: the saved form of "$2" is "$12", and decoding "$1" first would give
// "$2" and then wrongly ";".
std::u16string UnescapeMetadataValue(std::u16string_view value)
{
    std::u16string s(value);
    ReplaceAll(s, u"$3", u"=");
    ReplaceAll(s, u"$2", u";");
    ReplaceAll(s, u"$1", u"$");
    return s;
}

// Each field gives "key=en=1;" or "key=en=0;", and one that is not automatic adds "key=val=text;"
// with the text escaped, such as "observer=val=A$2B;" for "A;B". Automatic fields save only their
// flag, as their value is filled in at save time.
std::u16string MetadataList::Save(bool astronomyEdition) const
{
    std::u16string out;
    for (const MetadataField& f : fields) {
        if (!astronomyEdition && !f.inMicroscopeEdition)
            continue;
        out += f.key;
        out += f.enabled ? u"=en=1;" : u"=en=0;";
        if (!f.IsAutomatic()) {
            out += f.key;
            out += u"=val=";
            out += EscapeMetadataValue(f.value);
            out += u';';
        }
    }
    return out;
}

void MetadataList::LoadSaved(std::u16string_view text)
{
    for (std::u16string_view piece : Split(text, u';')) {
        const auto parts = Split(piece, u'=');
        // A valid piece has exactly key, "en" or "val", and content. The empty piece behind the
        // final ";" has one part and drops out here.
        if (parts.size() != 3)
            continue;
        auto it = std::find_if(fields.begin(), fields.end(),
                               [&](const MetadataField& f) { return f.key == parts[0]; });
        // Unknown keys are ignored; loading never creates a built-in field.
        if (it == fields.end())
            continue;
        // Each piece acts alone, so a key with only one of its two pieces keeps its present
        // setting for the other.
        if (parts[1] == u"en")
            it->enabled = LeadingInteger(parts[2]) != 0;
        else if (parts[1] == u"val" && !it->IsAutomatic())
            it->value = UnescapeMetadataValue(parts[2]);
    }
}

// Each entry reads "keyword=flag=type=value;", for example "MYKEY=1=real=2.5;". Only the value is
// escaped.
std::u16string MetadataList::SaveUserFields() const
{
    std::u16string out;
    for (const UserFitsField& u : userFields) {
        out += u.keyword;
        out += u.enabled ? u"=1=" : u"=0=";
        out += u.type;
        out += u'=';
        out += EscapeMetadataValue(u.value);
        out += u';';
    }
    return out;
}

// Adds to the present user fields without clearing them. AddUserField refuses duplicates, so the
// first entry with a keyword wins. The built-in fields should be in place first, since their
// keywords are part of that check.
void MetadataList::LoadUserFields(std::u16string_view text)
{
    for (std::u16string_view piece : Split(text, u';')) {
        const auto parts = Split(piece, u'=');
        if (parts.size() != 4)
            continue;
        // The field stores the type as a bare pointer, so the parsed view is mapped to a literal
        // that outlives text. An unknown type becomes "str".
        const char16_t* type = parts[2] == u"int" ? u"int" : parts[2] == u"real" ? u"real" : u"str";
        AddUserField(std::u16string(parts[0]), UnescapeMetadataValue(parts[3]), type,
                     LeadingInteger(parts[1]) != 0);
    }
}

const MetadataField& MetadataList::Find(const char16_t* key) const
{
    for (const MetadataField& f : fields) {
        // This compares addresses, not text, and hits when the caller passes a pointer taken from
        // a field. The second pass is needed because equal literals may have different addresses.
        if (f.key == key)
            return f;
    }
    // A string view cannot be built from a null pointer, so a null key skips the text search.
    if (key) {
        const std::u16string_view wanted(key);
        for (const MetadataField& f : fields) {
            if (f.key && wanted == f.key)
                return f;
        }
    }
    // The reference is to a member, so it stays valid as long as the list. Through the non-const
    // overload a caller can write to it, so check for `none` before changing the result.
    return none;
}

MetadataField& MetadataList::Find(const char16_t* key)
{
    // as_const selects the const overload; without it this function would call itself. Casting the
    // const away is valid because the list here is not const.
    return const_cast<MetadataField&>(std::as_const(*this).Find(key));
}

// Acts on the row kinds described at MetadataRowId; row 0 and rows that match nothing change
// nothing. A null text stores an empty value.
void MetadataList::SetValue(MetadataRowId row, const char16_t* text)
{
    if (row == 0)
        return;
    if (row < 255) {
        // Positions count from 1, so row 1 is userFields[0]. A row beyond the end is ignored.
        if (row <= userFields.size())
            userFields[row - 1].value = text ? text : u"";
        return;
    }
    for (MetadataField& f : fields) {
        // The row is only compared with the addresses of present fields and never dereferenced, so
        // an outdated one simply finds no match. It must come from this same list: the fields of a
        // snapshot lie elsewhere.
        if (reinterpret_cast<MetadataRowId>(&f) != row)
            continue;
        if (!f.IsAutomatic())
            f.value = text ? text : u"";
        return;
    }
}

bool IsReservedFitsKeyword(std::u16string_view k)
{
    static const char16_t* const reserved[] = {
        u"SIMPLE",   u"BITPIX",   u"NAXIS",    u"EXTEND",   u"BZERO",    u"BSCALE",   u"BLANK",
        u"END",      u"XTENSION", u"PCOUNT",   u"GCOUNT",   u"EXTNAME",  u"CHECKSUM", u"DATASUM",
        u"COLORTYP", u"BAYERPAT", u"BAYOFFX",  u"BAYOFFY",  u"BITDEPTH", u"SEQUENCE", u"HISTORY",
        u"TFIELDS",  u"THEAP",    u"ZIMAGE",   u"ZCMPTYPE", u"ZBITPIX",  u"ZNAXIS",   u"ZSIMPLE",
        u"ZTENSION", u"ZEXTEND",  u"ZBLOCKED", u"ZPCOUNT",  u"ZGCOUNT",  u"ZHECKSUM", u"ZDATASUM",
        u"ZQUANTIZ", u"ZDITHER0", u"ZBLANK",   u"ZSCALE",   u"ZZERO",    u"ZMASKCMP",
    };
    // The whole name is compared here, without regard to case.
    for (const char16_t* r : reserved) {
        if (EqualNoCase(k, r))
            return true;
    }
    // Numbered ones: NAXISn and those of tile-compressed images.
    for (std::u16string_view prefix : {u"NAXIS", u"ZNAXIS", u"ZTILE", u"ZNAME", u"ZVAL"}) {
        // Whatever follows the prefix counts, not just digits, so "naxis1" and "ZVAL12" are both
        // refused. The prefix alone does not match here; bare NAXIS and ZNAXIS are caught by the
        // table above.
        if (k.size() > prefix.size() && EqualNoCase(k.substr(0, prefix.size()), prefix))
            return true;
    }
    return false;
}

bool MetadataList::AddUserField(std::u16string keyword, std::u16string value, const char16_t* type,
                                bool enabled)
{
    if (keyword.empty() || IsReservedFitsKeyword(keyword))
        return false;
    // All built-in fields count, including disabled ones and those outside the current edition.
    // Their empty keywords match nothing, as the new keyword is known not to be empty.
    for (const MetadataField& f : fields) {
        if (EqualNoCase(f.fitsKeyword, keyword))
            return false;
    }
    for (const UserFitsField& u : userFields) {
        if (EqualNoCase(u.keyword, keyword))
            return false;
    }
    UserFitsField u;
    u.enabled = enabled;
    // Only the pointer is kept, so the caller must pass text that outlives the list, such as a
    // literal.
    u.type = type ? type : u"str";
    // The strings are moved only after the checks above, which still read keyword.
    u.keyword = std::move(keyword);
    u.value = std::move(value);
    userFields.push_back(std::move(u));
    return true;
}

bool DecodeMetadataProfileValue(const std::vector<uint8_t>& bytes, std::u16string& text)
{
    // On failure text is left as it was.
    if (bytes.empty() || bytes.size() % 2 != 0)
        return false;
    text.resize(bytes.size() / 2);
    // The low byte comes first: A9 03 gives 0x03A9. Building the value by shifts makes the result
    // independent of the machine's byte order.
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = char16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return true;
}

// The inverse of DecodeMetadataProfileValue: 0x03A9 becomes A9 03. Empty text gives no bytes,
// which the decoder answers with false.
std::vector<uint8_t> EncodeMetadataProfileValue(std::u16string_view text)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t c : text) {
        bytes.push_back(uint8_t(c & 0xff));
        bytes.push_back(uint8_t(c >> 8));
    }
    return bytes;
}

MetadataList& TheMetadataList()
{
    // Built on the first call, which C++ makes thread-safe, and without any fields until
    // InitDefaults runs. The reference carries no lock; callers take MetadataListLock themselves.
    static MetadataList list;
    return list;
}

std::mutex& MetadataListLock()
{
    // A std::mutex is not recursive, so a thread that holds it must not call MetadataListSnapshot.
    static std::mutex lock;
    return lock;
}

MetadataList MetadataListSnapshot()
{
    // The returned copy is made before the guard is released, so a worker gets a consistent list
    // and can then read it without the lock.
    std::lock_guard<std::mutex> guard(MetadataListLock());
    return TheMetadataList();
}
