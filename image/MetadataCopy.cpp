// Copies of capture metadata between CaptureMetadata and ImageSaveInfo.
#include "image/MetadataCopy.h"

#include <bit>
#include <cstring>

namespace {

// Copies a zero-terminated text between fields of the same size; bytes past
// the terminator in the target are left alone.
template <size_t N> void CopyText(char (&to)[N], const char (&from)[N]) {
    // The search stops at N, so a source without a terminator is never read past its field.
    size_t n = strnlen(from, N);
    // No terminator was found: one character is given up so that the closing zero stays inside the
    // target. A full 32-byte model keeps 31 characters.
    if (n == N)
        n = N - 1;
    std::memcpy(to, from, n);
    to[n] = '\0';
}

// The texts of the basic copy, in either direction (the fields have the same
// names and sizes in both records).
template <typename To, typename From> void CopyBasicTexts(To& to, const From& from) {
    CopyText(to.dateTimeOrg, from.dateTimeOrg);
    CopyText(to.dateTimeDig, from.dateTimeDig);
    CopyText(to.model, from.model);
    CopyText(to.serialNumber, from.serialNumber);
    CopyText(to.copyright, from.copyright);
    CopyText(to.observer, from.observer);
    CopyText(to.comment, from.comment);
    CopyText(to.description, from.description);
}

// Kept apart from the basic texts so that the basic copies leave these three fields of the target
// untouched.
template <typename To, typename From> void CopyExtendedTexts(To& to, const From& from) {
    CopyText(to.ccdTemperature, from.ccdTemperature);
    CopyText(to.object, from.object);
    CopyText(to.imageType, from.imageType);
}

} // namespace

void CaptureMetadataToSaveInfo(ImageSaveInfo* info, const CaptureMetadata* meta) {
    if (!info || !meta)
        return;
    // The casts keep the bit pattern: -1 is stored as 0xFFFFFFFF and comes back as -1 in
    // SaveInfoToCaptureMetadata.
    info->exposureNum = uint32_t(meta->exposureNum);
    info->exposureDen = uint32_t(meta->exposureDen);
    // siteGiven is not set here, so a coordinate of 0 counts as given only when the caller sets
    // its flag.
    info->latitude = meta->latitude;
    info->longitude = meta->longitude;
    info->timestamp = meta->timestamp;
    info->frameNumber = meta->frameNumber;
    info->imageIdEnabled = meta->imageIdEnabled;
    CopyBasicTexts(*info, *meta);
    info->mono = meta->mono;
}

void CaptureMetadataToSaveInfoEx(ImageSaveInfo* info, const CaptureMetadata* meta) {
    if (!info || !meta)
        return;
    CaptureMetadataToSaveInfo(info, meta);
    info->gain = meta->gain;
    info->binning = uint32_t(meta->binning);
    // The float's bits are stored, not its value: 1.0f becomes 0x3F800000. A numeric cast would
    // cut 3.45 to 3.
    info->pixelSizeX = std::bit_cast<uint32_t>(meta->pixelSizeX);
    info->pixelSizeY = std::bit_cast<uint32_t>(meta->pixelSizeY);
    CopyExtendedTexts(*info, *meta);
}

void SaveInfoToCaptureMetadata(CaptureMetadata* meta, const ImageSaveInfo* info) {
    if (!meta || !info)
        return;
    meta->exposureNum = int32_t(info->exposureNum);
    meta->exposureDen = int32_t(info->exposureDen);
    meta->latitude = info->latitude;
    meta->longitude = info->longitude;
    meta->timestamp = info->timestamp;
    meta->frameNumber = info->frameNumber;
    meta->imageIdEnabled = info->imageIdEnabled;
    CopyBasicTexts(*meta, *info);
    meta->mono = info->mono;
}

void SaveInfoToCaptureMetadataEx(CaptureMetadata* meta, const ImageSaveInfo* info) {
    if (!meta || !info)
        return;
    // The basic fields come from the shared routine; the lines below write only fields it does not
    // touch.
    SaveInfoToCaptureMetadata(meta, info);
    meta->gain = info->gain;
    meta->binning = int32_t(info->binning);
    // Reverses the bit copy of CaptureMetadataToSaveInfoEx; a cleared record gives 0.0f.
    meta->pixelSizeX = std::bit_cast<float>(info->pixelSizeX);
    meta->pixelSizeY = std::bit_cast<float>(info->pixelSizeY);
    CopyExtendedTexts(*meta, *info);
}
