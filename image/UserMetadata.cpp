// The user's metadata into a save record: only fields the image does not carry yet.
#include "image/UserMetadata.h"

#include <cmath>

namespace {

template <size_t N> void FillEmpty(char (&field)[N], const QString& text)
{
    if (field[0] == 0 && !text.isEmpty())
        CopyUtf8Text(field, text);
}

int32_t Microdegrees(double degrees)
{
    return int32_t(std::lround(degrees * 1000000.0));
}

} // namespace

void ApplyUserMetadata(ImageSaveInfo& info, const UserMetadataValues& values)
{
    FillEmpty(info.copyright, values.copyright);
    FillEmpty(info.observer, values.observer);
    FillEmpty(info.comment, values.comment);
    FillEmpty(info.description, values.description);
    if (!HasLatitude(info) && !HasLongitude(info)) {
        // Values outside the globe are no site; within it the micro-degrees fit 32 bits. Each
        // coordinate goes in only as given: a latitude alone is no site on the prime meridian.
        if (values.latitude && std::fabs(*values.latitude) <= 90.0) {
            info.latitude = Microdegrees(*values.latitude);
            info.siteGiven |= SiteLatitudeGiven;
        }
        if (values.longitude && std::fabs(*values.longitude) <= 180.0) {
            info.longitude = Microdegrees(*values.longitude);
            info.siteGiven |= SiteLongitudeGiven;
        }
    }
}
