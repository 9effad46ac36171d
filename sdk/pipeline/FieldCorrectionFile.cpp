// Flat-field and dark-field calibration files.
#include "sdk/pipeline/FieldCorrectionFile.h"

#include "sdk/pipeline/FieldCorrection.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace pel {

using pelmora::HRESULT;

// Saves a pipeline's flat-field gains or dark frame to a binary file and loads them back. Both
// kinds share one layout, a packed header followed by one or three planes of raw elements, and the
// signature tells them apart. The public functions only pick the kind and forward to Export or
// Import. Export copies the result into memory under the correction's mutex and writes it to disk
// after releasing it. Import reads and checks the file first and takes the same mutex only to swap
// the planes in, so file access never holds the lock.
const uint8_t kFlatFieldSignature[16] = {0x16, 0x97, 0x9B, 0x49, 0x41, 0xA2, 0xE8, 0x4E,
                                         0xB1, 0x9F, 0x9F, 0xB4, 0xE9, 0x0F, 0xE5, 0x17};
const uint8_t kDarkFieldSignature[16] = {0x6C, 0x6A, 0x0A, 0xF6, 0x15, 0x51, 0xA8, 0x4E,
                                         0x9D, 0xB0, 0x30, 0x1F, 0x74, 0xBE, 0xBE, 0x7F};

namespace {

// ERROR_FILE_NOT_FOUND as HRESULT.
constexpr HRESULT kFileNotFound = pelmora::HResultFromWin32(2);

std::filesystem::path PathOf(const char16_t* path)
{
    return std::filesystem::path(std::u16string(path));
}

// Decides the plane count for Import only: the header does not store it, and Export goes by which
// vectors are filled instead.
bool ThreePlanes(uint8_t pixelFormatIndex)
{
    return (pixelFormatIndex >= 5 && pixelFormatIndex <= 8) || pixelFormatIndex == 11;
}

// Little-endian bytes of a plane (every platform the library runs on is little-endian).
template <typename T> void Append(std::vector<uint8_t>& out, const T* data, std::size_t count)
{
    const auto* b = reinterpret_cast<const uint8_t*>(data);
    out.insert(out.end(), b, b + count * sizeof(T));
}

// Writes bytes to a temporary file beside path and renames it over path.
HRESULT WriteReplacing(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    // The temporary file sits in the target's directory so that the rename stays within one file
    // system. mkstemp overwrites the six X in place, so temp holds the real name afterwards.
    std::string temp = path.string() + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        return pelmora::HrInvalidArg;
    }
    std::size_t done = 0;
    // write may take fewer bytes than offered, so the loop resumes at done. A return of zero also
    // ends it, which keeps it from spinning without progress.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // The data is flushed before the rename, so that the final name does not come to stand for
    // bytes that have not reached the disk. A short write skips the flush.
    const bool written = done == bytes.size() && ::fsync(fd) == 0;
    // The descriptor is closed whether or not the write succeeded, and a failing close counts as a
    // failed write.
    const bool closed = ::close(fd) == 0;
    std::error_code ec;
    if (written && closed) {
        std::filesystem::rename(temp, path, ec);
        if (!ec) {
            return pelmora::HrOk;
        }
    }
    // Reached after a failed write, flush, close or rename; the old file at path is still
    // untouched then. The outcome of the removal does not change the answer.
    std::filesystem::remove(temp, ec);
    return pelmora::HrFail;
}

template <typename S>
HRESULT Export(PL<S>* pl, FieldKind kind, const char16_t* path, int32_t w, int32_t h)
{
    if (pl == nullptr) {
        return pelmora::HrUnexpected;
    }
    if (path == nullptr || w <= 0 || h <= 0) {
        return pelmora::HrInvalidArg;
    }
    const bool flat = kind == FieldKind::Flat;
    const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    FieldFileHeader header{};
    std::memcpy(header.signature, flat ? kFlatFieldSignature : kDarkFieldSignature, 16);
    header.width = w;
    header.height = h;
    header.bitDepth = pl->bitDepth;
    std::vector<uint8_t> bytes;
    {
        std::lock_guard<std::mutex> lock(flat ? *pl->ffcMutex : *pl->dfcMutex);
        // A capture asked for is not finished until its last frame came through: what is there
        // now is not what the caller asked for.
        if (flat ? pl->ffcCapturing : pl->dfcCapturing) {
            return pelmora::HrPending;
        }
        const bool ready = flat ? pl->ffcReady : pl->dfcReady;
        // A result made for frames of another size has nothing to say about these.
        const bool sized = flat ? (pl->ffcWidth == w && pl->ffcHeight == h)
                                : (pl->dfcWidth == w && pl->dfcHeight == h);
        if (!ready || !sized) {
            return pelmora::HrUnexpected;
        }
        try {
            // Room for the largest case, three planes of 4-byte gains, so the vector does not
            // regrow while the mutex is held. For 4 x 2 samples n is 8 and this reserves 25 + 96 =
            // 121 bytes; a single gain plane fills 57 of them.
            bytes.reserve(sizeof header + 12 * n);
            Append(bytes, reinterpret_cast<const uint8_t*>(&header), sizeof header);
            if (flat) {
                // A vector may be longer than the frame needs; only its first n elements are
                // written. The order red, green, blue is the one Import reads back.
                if (pl->ffcGain.size() >= n) {
                    Append(bytes, pl->ffcGain.data(), n);
                } else if (pl->ffcGainR.size() >= n && pl->ffcGainG.size() >= n &&
                           pl->ffcGainB.size() >= n) {
                    Append(bytes, pl->ffcGainR.data(), n);
                    Append(bytes, pl->ffcGainG.data(), n);
                    Append(bytes, pl->ffcGainB.data(), n);
                } else {
                    return pelmora::HrUnexpected;
                }
            } else {
                if (pl->dfcFrame.size() >= n) {
                    Append(bytes, pl->dfcFrame.data(), n);
                } else if (pl->dfcFrameR.size() >= n && pl->dfcFrameG.size() >= n &&
                           pl->dfcFrameB.size() >= n) {
                    Append(bytes, pl->dfcFrameR.data(), n);
                    Append(bytes, pl->dfcFrameG.data(), n);
                    Append(bytes, pl->dfcFrameB.data(), n);
                } else {
                    return pelmora::HrUnexpected;
                }
            }
        } catch (const std::bad_alloc&) {
            return pelmora::HrOutOfMemory;
        }
    }
    // The file is written without the correction's lock, so frames go on meanwhile.
    return WriteReplacing(PathOf(path), bytes);
}

// Replaces plane with the next n elements of the stream and returns false when the file ends
// early. The resize can throw bad_alloc, which Import catches.
template <typename T> bool ReadPlane(std::ifstream& in, std::vector<T>& plane, std::size_t n)
{
    plane.resize(n);
    in.read(reinterpret_cast<char*>(plane.data()), static_cast<std::streamsize>(n * sizeof(T)));
    return static_cast<std::size_t>(in.gcount()) == n * sizeof(T);
}

template <typename S>
HRESULT Import(PL<S>* pl, FieldKind kind, const char16_t* path, int32_t w, int32_t h)
{
    // Codes above 11 are refused here because ThreePlanes would take them for single-plane
    // formats.
    if (pl == nullptr || pl->pixelFormatIndex > 11) {
        return pelmora::HrUnexpected;
    }
    if (path == nullptr || w <= 0 || h <= 0) {
        return pelmora::HrInvalidArg;
    }
    const bool flat = kind == FieldKind::Flat;
    const bool three = ThreePlanes(pl->pixelFormatIndex);
    const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    // Gains are 32 bits wide at either sample size, while a dark frame is as wide as the
    // pipeline's samples.
    const std::size_t element = flat ? sizeof(uint32_t) : sizeof(S);
    const std::filesystem::path p = PathOf(path);
    // Four answers the caller tells apart: there is no such file (file not found), the file
    // cannot be read (E_ACCESSDENIED), it is not a whole correction file of this kind (E_FAIL:
    // damaged, cut short, or another file altogether), or it is one made for another frame size
    // or bit depth (E_INVALIDARG).
    std::ifstream in(p, std::ios::binary);
    if (!in) {
        std::error_code missing;
        // If the existence check itself fails, missing is set and the answer falls through to
        // access denied rather than claiming that the file is absent.
        if (!std::filesystem::exists(p, missing) && !missing) {
            return kFileNotFound;
        }
        return pelmora::HrAccessDenied;
    }
    FieldFileHeader header{};
    in.read(reinterpret_cast<char*>(&header), sizeof header);
    // The length is tested first, so the signature is compared only when the whole header was
    // read.
    if (static_cast<std::size_t>(in.gcount()) != sizeof header ||
        std::memcmp(header.signature, flat ? kFlatFieldSignature : kDarkFieldSignature, 16) != 0) {
        return pelmora::HrFail;
    }
    if (header.width != w || header.height != h || header.bitDepth != pl->bitDepth) {
        return pelmora::HrInvalidArg;
    }
    // The planes must be in the file before anything is allocated for them.
    std::error_code ec;
    const auto fileSize = std::filesystem::file_size(p, ec);
    const std::size_t planes = three ? 3 : 1;
    // ec comes first because file_size returns the largest value on error, which would pass the
    // size test. The division keeps the product below from overflowing. A three-plane gain file
    // for 4 x 2 pixels needs 25 + 3 x 4 x 8 = 121 bytes.
    if (ec || n > (SIZE_MAX - sizeof header) / (planes * element) ||
        fileSize < sizeof header + planes * element * n) {
        return pelmora::HrFail;
    }
    // Read aside; the result in use is replaced only by a complete file.
    std::vector<uint32_t> gain[3];
    std::vector<S> dark[3];
    try {
        for (std::size_t k = 0; k < planes; ++k) {
            const bool ok = flat ? ReadPlane(in, gain[k], n) : ReadPlane(in, dark[k], n);
            if (!ok) {
                return pelmora::HrFail;
            }
        }
    } catch (const std::bad_alloc&) {
        return pelmora::HrOutOfMemory;
    }
    in.close();
    HRESULT hr;
    {
        // Swapping vectors only exchanges their buffers, so the lock is held briefly. The old
        // planes end up in the locals and are freed after the lock is released.
        std::lock_guard<std::mutex> lock(flat ? *pl->ffcMutex : *pl->dfcMutex);
        if (flat) {
            if (three) {
                pl->ffcGainR.swap(gain[0]);
                pl->ffcGainG.swap(gain[1]);
                pl->ffcGainB.swap(gain[2]);
            } else {
                pl->ffcGain.swap(gain[0]);
            }
            // The size changes under the same lock as the planes, since Export compares it with
            // the requested size before using them.
            pl->ffcWidth = w;
            pl->ffcHeight = h;
        } else {
            if (three) {
                pl->dfcFrameR.swap(dark[0]);
                pl->dfcFrameG.swap(dark[1]);
                pl->dfcFrameB.swap(dark[2]);
            } else {
                pl->dfcFrame.swap(dark[0]);
            }
            pl->dfcWidth = w;
            pl->dfcHeight = h;
        }
        // Bound by reference so that the old state picks the return code before the flag is set.
        uint8_t& ready = flat ? pl->ffcReady : pl->dfcReady;
        hr = ready ? pelmora::HrFalse : pelmora::HrOk;
        ready = 1;
    }
    // The notification runs after the mutex is released, because it is not recursive and a
    // callback that exports the result would lock it again. Replacing a result that was already
    // present notifies nobody.
    if (hr == pelmora::HrOk) {
        void (*cb)(void*) = flat ? pl->callbacks.onFfcEvent : pl->callbacks.onDfcEvent;
        if (cb != nullptr) {
            cb(pl->callbacks.context);
        }
    }
    return hr;
}

} // namespace

template <typename Sample>
HRESULT PL_FfcExport(PL<Sample>* pl, const char16_t* path, int32_t w, int32_t h)
{
    return Export(pl, FieldKind::Flat, path, w, h);
}
template <typename Sample>
HRESULT PL_DfcExport(PL<Sample>* pl, const char16_t* path, int32_t w, int32_t h)
{
    return Export(pl, FieldKind::Dark, path, w, h);
}
template <typename Sample>
HRESULT PL_FfcImport(PL<Sample>* pl, const char16_t* path, int32_t w, int32_t h)
{
    return Import(pl, FieldKind::Flat, path, w, h);
}
template <typename Sample>
HRESULT PL_DfcImport(PL<Sample>* pl, const char16_t* path, int32_t w, int32_t h)
{
    return Import(pl, FieldKind::Dark, path, w, h);
}
// The template bodies live in this source file, so other units can link only to the sample types
// instantiated here.
template HRESULT PL_FfcExport(PL<uint8_t>*, const char16_t*, int32_t, int32_t);
template HRESULT PL_FfcExport(PL<uint16_t>*, const char16_t*, int32_t, int32_t);
template HRESULT PL_DfcExport(PL<uint8_t>*, const char16_t*, int32_t, int32_t);
template HRESULT PL_DfcExport(PL<uint16_t>*, const char16_t*, int32_t, int32_t);
template HRESULT PL_FfcImport(PL<uint8_t>*, const char16_t*, int32_t, int32_t);
template HRESULT PL_FfcImport(PL<uint16_t>*, const char16_t*, int32_t, int32_t);
template HRESULT PL_DfcImport(PL<uint8_t>*, const char16_t*, int32_t, int32_t);
template HRESULT PL_DfcImport(PL<uint16_t>*, const char16_t*, int32_t, int32_t);

} // namespace pel
