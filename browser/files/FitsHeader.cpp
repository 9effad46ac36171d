// The observation, camera and user keywords written into FITS headers.
#include "browser/files/FitsHeader.h"

#include "browser/files/FitsText.h"
#include "browser/files/GeoCoordinate.h"

#include <QString>

#include <clocale>
#include <cstdlib>
#include <mutex>

namespace {

std::mutex g_softwareLock;
FitsSoftwareInfo g_software{u"Orbelund", ORB_APP_VERSION, u""};

// A lone surrogate (a damaged profile value) becomes U+FFFD instead of
// throwing out of a save.
std::string Utf8(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size())).toStdString();
}

double Decimal(const std::string& text)
{
    static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", locale_t(0));
    return strtod_l(text.c_str(), nullptr, c);
}

bool Enabled(const MetadataList& list, const char16_t* key)
{
    const MetadataField& f = list.Find(key);
    return f.key && f.enabled;
}

// One card; a refused card is counted and skipped, the others still go in.
class CardWriter {
public:
    explicit CardWriter(fitsfile* f) : f_(f) {}
    void Key(int type, const std::string& name, const void* value, const char* comment)
    {
        int status = 0;
        fits_write_key(f_, type, name.c_str(), const_cast<void*>(value), comment, &status);
        if (status != 0) {
            ++refused_;
            fits_clear_errmsg();
        }
    }
    // The library blanks every character outside printable ASCII; the text
    // is spelled in ASCII first so nothing goes missing.
    void Text(const std::string& name, const std::string& value, const char* comment)
    {
        Key(TSTRING, name, FitsHeaderText(value).c_str(), comment);
    }
    int refused() const { return refused_; }

private:
    fitsfile* f_;
    int refused_ = 0;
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

int WriteFitsHeader(fitsfile* file, bool withMetadata, const FitsHeaderValues& v,
                    const MetadataList& list)
{
    if (!withMetadata)
        return 0;
    CardWriter w(file);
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
        const long long ts = v.timestampMicroseconds;
        w.Key(TLONGLONG, "TIMESTAM", &ts, "timestamp in microseconds");
        w.Key(TUINT, "SEQUENCE", &v.sequenceNumber, "sequence number");
    }

    for (const MetadataField& f : list.fields) {
        if (!f.enabled || f.fitsKeyword.empty() || f.value.empty() || f.IsAutomatic())
            continue;
        const std::string name = Utf8(f.fitsKeyword);
        const std::u16string_view type = f.type ? f.type : u"";
        if (type == u"real") {
            const double d = Decimal(Utf8(f.value));
            w.Key(TDOUBLE, name, &d, nullptr);
        } else if (type == u"latitude" || type == u"longitude") {
            double d = 0;
            if (ParseGeoCoordinate(f.value, d, type == u"latitude"))
                w.Key(TDOUBLE, name, &d, nullptr);
        } else {
            w.Text(name, Utf8(f.value), nullptr);
        }
    }
    for (const UserFitsField& u : list.userFields) {
        if (!u.enabled || u.value.empty())
            continue;
        const std::string name = Utf8(u.keyword);
        const std::u16string_view type = u.type ? u.type : u"str";
        if (type == u"int") {
            const int i = int(std::strtol(Utf8(u.value).c_str(), nullptr, 10));
            w.Key(TINT, name, &i, nullptr);
        } else if (type == u"real") {
            const double d = Decimal(Utf8(u.value));
            w.Key(TDOUBLE, name, &d, nullptr);
        } else {
            w.Text(name, Utf8(u.value), nullptr);
        }
    }
    return w.refused();
}
