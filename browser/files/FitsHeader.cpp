// The observation, camera and user keywords written into FITS headers.
#include "browser/files/FitsHeader.h"

#include "browser/files/FitsText.h"
#include "browser/files/GeoCoordinate.h"
#include "platform/win/FileNameText.h"

#include <QString>

#include <clocale>
#include <exception>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace {

// Guards g_software, which is replaced and copied as a whole, so a reader never sees the product
// name of one setting with the version of another. FormatFitsSoftwareText works on its argument
// and takes no lock, so it can be called with this one held.
std::mutex g_softwareLock;
FitsSoftwareInfo g_software{u"Orbelund", ORB_APP_VERSION, u""};

// A lone surrogate (a damaged profile value) becomes U+FFFD instead of
// throwing out of a save.
std::string Utf8(std::u16string_view text)
{
    // The size is passed along, so the view need not end in a null character. The result is UTF-8.
    return QString::fromUtf16(text.data(), qsizetype(text.size())).toStdString();
}

double Decimal(const std::string& text)
{
    // Made once and kept for the life of the process. With the "C" numeric rules the decimal point
    // is "." whatever locale the process runs in; text that does not start with a number gives 0.
    static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", locale_t(0));
    return strtod_l(FitsNumberText(text).c_str(), nullptr, c); // "1,25" typed is 1.25
}

bool Enabled(const MetadataList& list, const char16_t* key)
{
    // An entry with a null key counts as switched off, so the keyword that asked for it is left
    // out.
    const MetadataField& f = list.Find(key);
    return f.key && f.enabled;
}

// One card; a refused card is counted and skipped, the others still go in.
class CardWriter {
public:
    explicit CardWriter(fitsfile* f) : f_(f) {}
    void Key(int type, const std::string& name, const void* value, const char* comment)
    {
        // Starts at 0 for every card. The library's calls do nothing when handed a status that is
        // already an error, so one status shared between cards would turn a single refusal into
        // the loss of all that follow.
        int status = 0;
        fits_write_key(f_, type, name.c_str(), const_cast<void*>(value), comment, &status);
        if (status != 0) {
            ++refused_;
            // Empties the library's message stack, so that the refusal does not turn up among the
            // messages of a later, unrelated failure.
            fits_clear_errmsg();
        }
    }
    // The library blanks every character outside printable ASCII; the text
    // is spelled in ASCII first so nothing goes missing.
    void Text(const std::string& name, const std::string& value, const char* comment)
    {
        // COMMENT holds free text and no value: a commentary card, as readers expect it.
        if (name == "COMMENT") {
            int status = 0;
            if (fits_write_comment(f_, FitsHeaderText(value).c_str(), &status) != 0) {
                ++refused_;
                fits_clear_errmsg();
            }
            return;
        }
        // A card has 80 characters: 8 for the name, 2 for "= " and 2 for the quotes leave 68 for
        // the text. So 68 characters still take the plain path through Key, and 69 take the long
        // form. The length is measured on the ASCII spelling, since that is what goes into the
        // card.
        const std::string ascii = FitsHeaderText(value);
        // Longer texts continue over further cards rather than being cut. Readers learn of
        // the continuation from the LONGSTRN keyword, written once before the first long text
        // (without the convention's commentary cards, which would read as the user's comment).
        if (ascii.size() > 68) {
            AnnounceLongStrings();
            int status = 0;
            if (fits_write_key_longstr(f_, name.c_str(), ascii.c_str(), comment, &status) != 0) {
                ++refused_;
                fits_clear_errmsg();
            }
            return;
        }
        Key(TSTRING, name, ascii.c_str(), comment);
    }
    // Counts refused cards, not refused texts: a long text can add one for LONGSTRN and one for
    // itself.
    int refused() const { return refused_; }

private:
    void AnnounceLongStrings()
    {
        if (announced_)
            return;
        // Set before the call, so a refused LONGSTRN is counted once and not tried again for each
        // further long text.
        announced_ = true;
        int status = 0;
        // Update rather than write: a header given to us may already hold the keyword.
        if (fits_update_key_str(f_, "LONGSTRN", "OGIP 1.0",
                                "The OGIP long string convention may be used.", &status) != 0) {
            ++refused_;
            fits_clear_errmsg();
        }
    }

    // Borrowed: the writer never closes it, and it must stay open as long as the writer is used.
    fitsfile* f_;
    int refused_ = 0;
    bool announced_ = false;
};

} // namespace

void SetFitsSoftwareInfo(const FitsSoftwareInfo& info)
{
    std::lock_guard<std::mutex> guard(g_softwareLock);
    g_software = info;
}

FitsSoftwareInfo CurrentFitsSoftwareInfo()
{
    std::lock_guard<std::mutex> guard(g_softwareLock);
    return g_software;
}

std::string FormatFitsSoftwareText(const FitsSoftwareInfo& info)
{
    std::string text = Utf8(info.productName) + " V";
    if (info.oemVersion.empty()) {
        text += info.version;
    } else {
        // The build part: the last two dot-separated numbers of the version.
        const size_t last = info.version.rfind('.');
        const size_t before = last == std::string::npos || last == 0
                                  ? std::string::npos
                                  : info.version.rfind('.', last - 1);
        text += Utf8(info.oemVersion) + "." +
                (before == std::string::npos ? info.version : info.version.substr(before + 1));
    }
    if (text.size() > 255)
        text.resize(255);
    return text;
}

namespace {

// The picture's own text or site for a field its record carries, when it has one (the
// user's, put in by the save road, or the picture's own from its file).
const std::string* RecordText(const MetadataField& f, const FitsHeaderValues& v)
{
    // A string view must not be built from a null pointer, so a field without a key is compared as
    // empty text and matches nothing.
    const std::u16string_view key = f.key ? f.key : u"";
    const std::string* text = key == u"observer"      ? &v.observer
                              : key == u"comment"     ? &v.comment
                              : key == u"description" ? &v.description
                                                      : nullptr;
    // Points into v, so it is valid only as long as v is. Empty text gives null, which sends the
    // caller on to the value in the list.
    return text && !text->empty() ? text : nullptr;
}

const std::optional<double>& RecordSite(const MetadataField& f, const FitsHeaderValues& v)
{
    // Gives the other keys something to refer to. All three choices below are const objects of the
    // same type, so the result is a reference to one of them and not to a temporary.
    static const std::optional<double> none;
    const std::u16string_view key = f.key ? f.key : u"";
    return key == u"latitude" ? v.latitude : key == u"longitude" ? v.longitude : none;
}

// The user's texts and site: in every file, whatever it holds otherwise.
void WriteUserKeywords(CardWriter& w, const FitsHeaderValues& v, const MetadataList& list)
{
    // Each field is written from the first source that has something: the picture's text, the
    // picture's site, then the value in the list.
    for (const MetadataField& f : list.fields) {
        if (!f.enabled || f.fitsKeyword.empty())
            continue;
        const std::string name = Utf8(f.fitsKeyword);
        if (const std::string* text = RecordText(f, v)) {
            w.Text(name, *text, nullptr);
            continue;
        }
        // Tests whether a site is present, not its number, so a latitude of exactly 0 is still
        // written.
        if (const std::optional<double>& site = RecordSite(f, v)) {
            w.Key(TDOUBLE, name, &*site, nullptr);
            continue;
        }
        // Comes after the two checks above, so that the picture's own text or site is written even
        // where the list's value is empty.
        if (f.value.empty() || f.IsAutomatic())
            continue;
        const std::u16string_view type = f.type ? f.type : u"";
        if (type == u"real") {
            const double d = Decimal(Utf8(f.value));
            w.Key(TDOUBLE, name, &d, nullptr);
        } else if (type == u"latitude" || type == u"longitude") {
            // Text that does not parse as a coordinate writes no card and is not counted as
            // refused.
            double d = 0;
            if (ParseGeoCoordinate(f.value, d, type == u"latitude"))
                w.Key(TDOUBLE, name, &d, nullptr);
        } else {
            w.Text(name, FitsNumberText(Utf8(f.value)), nullptr);
        }
    }
    for (const UserFitsField& u : list.userFields) {
        if (!u.enabled || u.value.empty())
            continue;
        const std::string name = Utf8(u.keyword);
        const std::u16string_view type = u.type ? u.type : u"str";
        if (type == u"int") {
            // Reads up to the first character that is not a digit: "12.7" gives 12 and "abc" gives
            // 0.
            const int i = int(std::strtol(Utf8(u.value).c_str(), nullptr, 10));
            w.Key(TINT, name, &i, nullptr);
        } else if (type == u"real") {
            const double d = Decimal(Utf8(u.value));
            w.Key(TDOUBLE, name, &d, nullptr);
        } else {
            w.Text(name, FitsNumberText(Utf8(u.value)), nullptr);
        }
    }
}

} // namespace

int WriteFitsHeader(fitsfile* file, bool withMetadata, const FitsHeaderValues& v,
                    const MetadataList& list)
{
    // Every capture keyword below needs both a value and its enabled entry in the list, so a
    // member left at its default (gain 0, an empty model) writes no card. A refusal ends nothing
    // early; it only raises the count returned at the end.
    CardWriter w(file);
    if (!withMetadata) {
        WriteUserKeywords(w, v, list);
        return w.refused();
    }
    if (!v.observationDate.empty() && Enabled(list, u"datetimeorg"))
        w.Text("DATE-OBS", v.observationDate, "date of the observation");
    if (!v.fileDate.empty() && Enabled(list, u"datetimedig"))
        w.Text("DATE", v.fileDate, "date of file creation");
    if (v.exposureSeconds > 0 && Enabled(list, u"exptime"))
        w.Key(TDOUBLE, "EXPTIME", &v.exposureSeconds, "Exposure time in seconds");
    if (v.exposureSeconds > 0 && Enabled(list, u"exposure"))
        w.Key(TDOUBLE, "EXPOSURE", &v.exposureSeconds, "Exposure time in seconds");
    if (v.gain != 0 && Enabled(list, u"gain"))
        w.Key(TUINT, "GAIN", &v.gain, "Analog Gain");
    if (v.pixelWidth > 0 && Enabled(list, u"xpixsz"))
        w.Key(TFLOAT, "XPIXSZ", &v.pixelWidth, "Pixel Width in microns");
    if (v.pixelHeight > 0 && Enabled(list, u"ypixsz"))
        w.Key(TFLOAT, "YPIXSZ", &v.pixelHeight, "Pixel Height in microns");
    // The library reads the value through a pointer as the type named in the call, so TUINT needs
    // a real unsigned variable. Both axes share this one number.
    const unsigned binning = v.binning > 0 ? unsigned(v.binning) : 0;
    if (v.binning > 0 && Enabled(list, u"xbinning"))
        w.Key(TUINT, "XBINNING", &binning, "Binning level along the X-axis");
    if (v.binning > 0 && Enabled(list, u"ybinning"))
        w.Key(TUINT, "YBINNING", &binning, "Binning level along the Y-axis");
    if (!v.model.empty() && Enabled(list, u"model"))
        w.Text("INSTRUME", v.model, "Camera Model");
    if (!v.objectName.empty() && Enabled(list, u"object"))
        w.Text("OBJECT", v.objectName, "name of observed object");
    if (!v.sensorTemperature.empty() && Enabled(list, u"ccdtemp")) {
        // The check above is on the text, not the number, so a temperature of "0.0" is written,
        // unlike an exposure or gain of 0.
        const double t = Decimal(v.sensorTemperature);
        w.Key(TDOUBLE, "CCD-TEMP", &t, "actual measured sensor temperature in degrees C");
    }
    if (!v.setPointTemperature.empty() && Enabled(list, u"settemp")) {
        const double t = Decimal(v.setPointTemperature);
        w.Key(TDOUBLE, "SET-TEMP", &t, "sensor temperature setpoint in degrees C");
    }
    if (!v.imageType.empty() && Enabled(list, u"imagetype"))
        w.Text("IMAGETYP", v.imageType, "type of image");
    const bool creator = Enabled(list, u"creator");
    const bool program = Enabled(list, u"program");
    const bool swcreate = Enabled(list, u"swcreate");
    std::string software;
    if (creator || program || swcreate) {
        // Uses g_software directly: calling CurrentFitsSoftwareInfo here would lock the same mutex
        // twice in one thread, which std::mutex does not allow.
        std::lock_guard<std::mutex> guard(g_softwareLock);
        software = FormatFitsSoftwareText(g_software);
    }
    const char* softwareTask = "the name of the software task that created the file";
    if (creator)
        w.Text("CREATOR", software, softwareTask);
    if (program)
        w.Text("PROGRAM", software, softwareTask);
    if (swcreate)
        w.Text("SWCREATE", software, "string indicating the software used to create the file");
    if (v.timestampMicroseconds != 0 && Enabled(list, u"timestamp")) {
        // TLONGLONG stands for long long, and int64_t may be another type of the same size, hence
        // the copy.
        const long long ts = v.timestampMicroseconds;
        w.Key(TLONGLONG, "TIMESTAM", &ts, "timestamp in microseconds");
        // Goes with the timestamp and has no entry of its own in the list; a sequence number of 0
        // is written too.
        w.Key(TUINT, "SEQUENCE", &v.sequenceNumber, "sequence number");
    }
    WriteUserKeywords(w, v, list);
    return w.refused();
}

namespace {

// The two commentary cards the library puts into every primary header.
bool IsLibraryComment(std::string_view text)
{
    // Trims only this function's own view; the caller's text keeps its leading blanks.
    while (text.starts_with(' '))
        text.remove_prefix(1);
    return text.starts_with("FITS (Flexible Image Transport System) format is defined in") ||
           text.starts_with("and Astrophysics', volume 376, page 359;");
}

std::string LongText(fitsfile* f, const char* name)
{
    // A missing keyword and an empty one both come back as empty text, which the caller takes as
    // nothing to store. The library allocates the value, so it is copied before being handed back.
    int status = 0;
    char* value = nullptr;
    std::string text;
    if (fits_read_key_longstr(f, name, &value, nullptr, &status) == 0 && value)
        text = value;
    if (value)
        fits_free_memory(value, &status);
    fits_clear_errmsg();
    return text;
}

std::optional<double> Number(fitsfile* f, const char* name)
{
    // The result is optional because 0 is a valid coordinate and could not also stand for a
    // missing keyword.
    int status = 0;
    double value = 0;
    if (fits_read_key(f, TDOUBLE, name, &value, nullptr, &status) == 0)
        return value;
    fits_clear_errmsg();
    return std::nullopt;
}

} // namespace

void ReadFitsUserKeywords(fitsfile* f, FitsHeaderValues& v)
{
    if (!f)
        return;
    if (std::string text = LongText(f, "OBSERVER"); !text.empty())
        v.observer = text;
    if (std::string text = LongText(f, "NOTES"); !text.empty())
        v.description = text;
    if (const auto d = Number(f, "LATITUDE"))
        v.latitude = d;
    if (const auto d = Number(f, "LONGITUD"))
        v.longitude = d;
    // The comment is every commentary card but the library's; a text longer than a card went
    // on over further full cards of 72 characters (after "COMMENT ").
    int cards = 0;
    int status = 0;
    if (fits_get_hdrspace(f, &cards, nullptr, &status) != 0) {
        fits_clear_errmsg();
        return;
    }
    std::vector<std::string> pieces;
    // The library numbers header records from 1. A record that cannot be read leaves v.comment as
    // it was, while the values stored above stay.
    for (int i = 1; i <= cards; ++i) {
        char card[FLEN_CARD] = {};
        if (fits_read_record(f, i, card, &status) != 0) {
            fits_clear_errmsg();
            return;
        }
        const std::string_view line(card);
        if (!line.starts_with("COMMENT"))
            continue;
        std::string text(line.size() > 8 ? line.substr(8) : std::string_view());
        // Brings each text to the full 72 characters (80 less "COMMENT "), so that its last
        // character tells whether the card was filled. It also keeps a bare COMMENT card from
        // giving an empty piece, on which back() below would be undefined.
        text.resize(72, ' ');
        if (!IsLibraryComment(text))
            pieces.push_back(std::move(text));
    }
    if (pieces.empty())
        return;
    // A card filled to its end goes on in the next; other cards are lines of their own.
    std::string comment;
    for (size_t i = 0; i < pieces.size(); ++i) {
        std::string piece = pieces[i];
        // A text of 100 characters fills one card with 72 and leaves 28 in the next; the first
        // ends in a non-blank, so the two are joined with nothing between. If the cut falls just
        // after a single blank, that blank is trimmed and the separator below puts one back.
        const bool goesOn = piece.back() != ' ' && i + 1 < pieces.size();
        while (!goesOn && !piece.empty() && piece.back() == ' ')
            piece.pop_back();
        comment += piece;
        if (!goesOn && i + 1 < pieces.size())
            comment += ' ';
    }
    v.comment = comment;
}

FitsPtr OpenFitsForReading(const std::u16string& path, std::string* narrow)
{
    const std::string name = EncodeFileName(path);
    int status = 0;
    fitsfile* raw = nullptr;
    if (fits_open_diskfile(&raw, name.c_str(), READONLY, &status) != 0) {
        // The status still holds the error of the open, so the handle is closed through
        // FitsCloser, which starts from a status of its own.
        if (raw)
            FitsCloser{}(raw);
        fits_clear_errmsg();
        return nullptr;
    }
    // Set only on success; after a failed open the caller's string is unchanged.
    if (narrow)
        *narrow = std::move(name);
    return FitsPtr(raw);
}
