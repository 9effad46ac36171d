// Latitude and longitude texts: decimal degrees, hemisphere letters and degree-minute-second forms.
#include "browser/files/GeoCoordinate.h"

#include <clocale>
#include <cstdlib>
#include <string>

namespace {

// The text as narrow characters for the C runtime's decimal conversion;
// characters outside ASCII become one that no number contains.
std::string Narrow(std::u16string_view text)
{
    std::string s;
    s.reserve(text.size());
    for (char16_t c : text)
        s.push_back(c < 0x80 && c != 0 ? char(c) : '\x7f');
    return s;
}

// strtod in the "C" locale whatever the process locale is.
double ToDouble(const char* text, const char** end)
{
    static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", locale_t(0));
    char* e = nullptr;
    const double v = strtod_l(text, &e, c);
    *end = e;
    return v;
}

// A small scanf for "%c%d<sep1>%d<sep2>%d": all four fields must convert; a
// separator after the last number is not required.
bool ScanDms(std::u16string_view t, char16_t sep1, char16_t sep2, char16_t& hemi, long v[3])
{
    if (t.empty())
        return false;
    hemi = t[0];
    size_t i = 1;
    auto number = [&](long& out) {
        while (i < t.size() && (t[i] == u' ' || t[i] == u'\t'))
            ++i;
        bool negative = false;
        if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
            negative = t[i++] == u'-';
        const size_t first = i;
        long value = 0;
        while (i < t.size() && t[i] >= u'0' && t[i] <= u'9' && value < 100000000)
            value = value * 10 + (t[i++] - u'0');
        out = negative ? -value : value;
        return i > first;
    };
    if (!number(v[0]) || i >= t.size() || t[i++] != sep1)
        return false;
    if (!number(v[1]) || i >= t.size() || t[i++] != sep2)
        return false;
    return number(v[2]);
}

} // namespace

bool ApplyHemisphere(double& value, char16_t hemisphere, bool latitude)
{
    const char16_t keep = latitude ? u'N' : u'E';
    const char16_t flip = latitude ? u'S' : u'W';
    const char16_t upper = hemisphere >= u'a' && hemisphere <= u'z' ? hemisphere - 32 : hemisphere;
    if (upper == keep)
        return true;
    if (upper == flip) {
        if (value > 0)
            value = -value;
        return true;
    }
    return false;
}

bool ParseGeoCoordinate(std::u16string_view text, double& value, bool latitude)
{
    if (text.empty())
        return false;
    const std::string s = Narrow(text);
    const char* begin = s.c_str();
    const char* end = nullptr;
    // The whole text is one number.
    double v = ToDouble(begin, &end);
    if (end != begin && *end == '\0') {
        value = v;
        return true;
    }
    // A trailing E/e is a hemisphere, never an exponent.
    const char last = s.back();
    if (last == 'E' || last == 'e') {
        const std::string head = s.substr(0, s.size() - 1);
        const char* hb = head.c_str();
        const double hv = ToDouble(hb, &end);
        if (end != hb && *end == '\0') {
            value = hv;
            return ApplyHemisphere(value, text.back(), latitude);
        }
    }
    // A number followed directly by one more character: its hemisphere.
    if (end = nullptr, v = ToDouble(begin, &end); end != begin && *end != '\0') {
        value = v;
        return ApplyHemisphere(value, text[size_t(end - begin)], latitude);
    }
    // Degrees, minutes and seconds behind a hemisphere letter.
    constexpr char16_t degree = u'\u00BA';
    char16_t hemi = 0;
    long dms[3] = {};
    if (ScanDms(text, u'.', u'.', hemi, dms) || ScanDms(text, degree, u'\'', hemi, dms) ||
        ScanDms(text, degree, u'.', hemi, dms)) {
        value = dms[0] + dms[1] / 60.0 + dms[2] / 3600.0;
        return ApplyHemisphere(value, hemi, latitude);
    }
    return false;
}
