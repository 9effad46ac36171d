// Copies of capture metadata between CaptureMetadata and ImageSaveInfo.
#pragma once

#include "image/CaptureMetadata.h"
#include "image/ImageSaveInfo.h"

// The basic copy carries exposure, latitude and longitude, timestamp and
// frame value, the image-id flag, the two date-times, camera model and
// serial, the copyright, observer, comment and description texts and the
// monochrome flag. The extended copy adds gain, binning, pixel sizes, the
// sensor temperature, object name and image type. Every other member of the
// target stays as it was; the set-point temperature is never copied. A null
// source (or target) does nothing.
//
// Texts are copied up to and including their terminator; a source text that
// fills its whole field without one is cut to leave room for it.
void CaptureMetadataToSaveInfo(ImageSaveInfo* info, const CaptureMetadata* meta);
void CaptureMetadataToSaveInfoEx(ImageSaveInfo* info, const CaptureMetadata* meta);
void SaveInfoToCaptureMetadata(CaptureMetadata* meta, const ImageSaveInfo* info);
void SaveInfoToCaptureMetadataEx(CaptureMetadata* meta, const ImageSaveInfo* info);
