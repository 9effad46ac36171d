// The measurement blob: a versioned, digest-protected image of a controller's layers, shapes and
// groups. The same bytes are a ".msm" file and ride behind the pixels of saved images.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

class CLayer;
class MeasureController;
class RecordReader;

inline constexpr size_t kBlobHeaderSize = 36;

// The blob version of a format GUID (16 bytes as stored), 0 when unknown.
int32_t BlobVersionOfGuid(std::span<const uint8_t> guid);
// The 16 stored bytes of a version's format GUID (1..19).
std::vector<uint8_t> BlobGuidBytes(int32_t version);

// The bytes a controller's blob takes (56 + the layers' records with their group reserve).
uint32_t GetBlobSize(const MeasureController& c);
// A version-19 blob of the controller; false when a shape failed to serialise.
bool WriteBlob(const MeasureController& c, std::span<uint8_t> buffer);
// The whole blob in a new vector (empty when a shape failed to serialise).
std::vector<uint8_t> WriteBlob(const MeasureController& c);

// How a blob read ended; the errors tell which message the user saw.
enum class BlobReadResult {
    Ok,
    UnknownFormat, // "ids_errorfile": nothing changed
    Damaged,       // "ids_errordata": nothing changed (digest, size) or the controller emptied
    Partial,       // "ids_errordata": a blob cut short; the shapes before the cut were read
};

// Replaces the controller's layers by the blob's. Reports errors with message boxes. A blob the
// caller knows to be cut short (its file said how long it is, and fewer bytes came) gives the
// layers and shapes whose records are whole before the cut, and says it is damaged.
BlobReadResult ReadBlob(MeasureController& c, std::span<const uint8_t> blob,
                        bool cutShort = false);
// Reads one blob from the file's position (header, size checked against the file, body).
bool ReadBlobFromStream(MeasureController& c, std::FILE* file);

// One layer record of the version into the (empty) layer; false when a shape record fails.
// Salvaging (a blob cut short), a failed record ends the layer with the shapes read so far,
// without a message of its own.
bool ReadLayerRecord(CLayer& layer, RecordReader& r, int32_t version, bool salvage = false);

// Looks a catalogue key up among the measurement types (null when it is not one).
const std::string* FindMeasurementTypeKey(const std::string& key);
