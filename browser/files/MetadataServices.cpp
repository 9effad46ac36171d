// The metadata list's answers to the save road.
#include "browser/files/MetadataServices.h"

#include "browser/files/GeoCoordinate.h"
#include "browser/files/MetadataList.h"

#include <mutex>

namespace {

// The value of an enabled user-valued field; empty when the field is missing, off, automatic
// or holds nothing.
const std::u16string* UserValue(const MetadataList& list, const char16_t* key)
{
    // Find answers an unknown key with the list's own none field, which is told by its address.
    // The pointer returned leads into the list, so it holds only while the list stays unchanged.
    const MetadataField& field = list.Find(key);
    if (&field == &list.none || !field.enabled || field.IsAutomatic() || field.value.empty())
        return nullptr;
    return &field.value;
}

QString Text(const MetadataList& list, const char16_t* key)
{
    const std::u16string* value = UserValue(list, key);
    return value ? QString::fromStdU16String(*value) : QString();
}

std::optional<double> Coordinate(const MetadataList& list, const char16_t* key, bool latitude)
{
    const std::u16string* value = UserValue(list, key);
    double degrees = 0;
    if (!value || !ParseGeoCoordinate(*value, degrees, latitude))
        return std::nullopt;
    return degrees;
}

} // namespace

// Takes no lock itself: for the shared list the caller must hold MetadataListLock. The result is
// made of copies, so it may be used after the lock is let go.
UserMetadataValues UserMetadataOf(const MetadataList& list)
{
    UserMetadataValues values;
    values.copyright = Text(list, u"copyright");
    values.observer = Text(list, u"observer");
    values.comment = Text(list, u"comment");
    values.description = Text(list, u"description");
    values.latitude = Coordinate(list, u"latitude", true);
    values.longitude = Coordinate(list, u"longitude", false);
    return values;
}

void InstallMetadataListServices(ImageServices& services)
{
    services.metadataFieldEnabled = [](const QString& field) {
        // The text is converted before the lock is taken, and the answer is a plain bool, so no
        // reference into the list leaves the guarded part. An unknown field counts as off.
        const std::u16string key = field.toStdU16String();
        std::lock_guard<std::mutex> guard(MetadataListLock());
        const MetadataList& list = TheMetadataList();
        const MetadataField& found = list.Find(key.c_str());
        return &found != &list.none && found.enabled;
    };
    services.userMetadata = [] {
        std::lock_guard<std::mutex> guard(MetadataListLock());
        return UserMetadataOf(TheMetadataList());
    };
}
