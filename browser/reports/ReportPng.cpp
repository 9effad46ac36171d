#include "browser/reports/ReportPng.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// About this much of the picture's rows a strip: small enough that a stop is seen within a
// few tens of milliseconds, large enough that the strips' separate compression costs nothing.
constexpr size_t kStripBytes = size_t(2) << 20;
// Rows between two looks at the stop inside a strip.
constexpr int kRowsBetweenLooks = 16;
// The most strips deflated at once.
constexpr unsigned kMostWorkers = 8;
// How often the waiting thread asks whether to stop.
constexpr auto kLookInterval = std::chrono::milliseconds(20);

// The PNG form of a picture and the image format its rows are read in.
struct PngForm {
    QImage::Format format = QImage::Format_RGB888;
    uint8_t colourType = 2; // 0 grey, 2 RGB, 6 RGBA
    uint8_t bitDepth = 8;
    int bytesPerPixel = 3; // of a PNG row
};

PngForm FormOf(const QImage& image)
{
    const QImage::Format f = image.format();
    if (f == QImage::Format_Grayscale16)
        return {QImage::Format_Grayscale16, 0, 16, 2};
    if (image.depth() >= 64) {
        // Deep colour keeps its 16 bits a sample.
        if (image.hasAlphaChannel())
            return {QImage::Format_RGBA64, 6, 16, 8};
        return {QImage::Format_RGBX64, 2, 16, 6};
    }
    // Only a colour table is looked at here: scanning a large colour picture for grey would
    // cost as much as encoding it.
    const QList<QRgb> table = image.colorTable();
    const bool greyTable =
        !table.isEmpty() && std::all_of(table.begin(), table.end(), [](QRgb c) {
            return qRed(c) == qGreen(c) && qGreen(c) == qBlue(c) && qAlpha(c) == 255;
        });
    if (f == QImage::Format_Grayscale8 || (image.depth() <= 8 && greyTable))
        return {QImage::Format_Grayscale8, 0, 8, 1};
    if (image.hasAlphaChannel())
        return {QImage::Format_RGBA8888, 6, 8, 4};
    return {QImage::Format_RGB888, 2, 8, 3};
}

void PutBe32(uint8_t* at, uint32_t v)
{
    at[0] = uint8_t(v >> 24);
    at[1] = uint8_t(v >> 16);
    at[2] = uint8_t(v >> 8);
    at[3] = uint8_t(v);
}

// One row in PNG byte order: 8-bit samples as they lie, 16-bit ones most significant byte first,
// the unused fourth sample of RGBX dropped.
void PackRow(const QImage& strip, int row, const PngForm& form, uint8_t* out)
{
    const int width = strip.width();
    if (form.bitDepth == 8) {
        std::memcpy(out, strip.constScanLine(row), size_t(width) * size_t(form.bytesPerPixel));
        return;
    }
    const auto* in = reinterpret_cast<const quint16*>(strip.constScanLine(row));
    const int samplesIn = strip.format() == QImage::Format_Grayscale16 ? 1 : 4;
    const int samplesOut = form.bytesPerPixel / 2;
    for (int x = 0; x < width; ++x)
        for (int s = 0; s < samplesOut; ++s) {
            const quint16 v = in[x * samplesIn + s];
            *out++ = uint8_t(v >> 8);
            *out++ = uint8_t(v);
        }
}

// The rows first..last of the picture, read in the PNG form's image format.
QImage StripRows(const QImage& image, int first, int last, const PngForm& form)
{
    QImage view(image.constScanLine(first), image.width(), last - first, image.bytesPerLine(),
                image.format());
    if (image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono ||
        image.format() == QImage::Format_MonoLSB)
        view.setColorTable(image.colorTable());
    if (view.format() == form.format)
        return view;
    return view.convertToFormat(form.format);
}

struct Strip {
    int first = 0, last = 0; // rows
    std::vector<uint8_t> deflated;
    uLong adler = 1;    // of the filtered rows
    uLong rawBytes = 0; // filtered rows' length
};

// Filters the strip's rows ("Up": each byte less the one above it) and deflates them as a piece
// of one stream: a strip that is not the last ends on a byte boundary with its stream still
// open, so the pieces follow one another as they are. False when stopped or out of memory.
bool DeflateStrip(const QImage& image, const PngForm& form, Strip& strip, bool last,
                  const std::atomic<bool>& stop)
{
    const size_t rowBytes = size_t(image.width()) * size_t(form.bytesPerPixel);
    const int readFrom = std::max(strip.first - 1, 0);
    const QImage rows = StripRows(image, readFrom, strip.last, form);
    if (rows.isNull())
        return false;
    std::vector<uint8_t> above(rowBytes, 0), current(rowBytes), filtered(rowBytes + 1);
    if (readFrom < strip.first)
        PackRow(rows, 0, form, above.data());
    z_stream z{};
    if (deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    const uLong raw = uLong(strip.last - strip.first) * uLong(rowBytes + 1);
    strip.deflated.resize(deflateBound(&z, raw) + 64);
    z.next_out = strip.deflated.data();
    z.avail_out = uInt(strip.deflated.size());
    bool ok = true;
    for (int y = strip.first; y < strip.last && ok; ++y) {
        if ((y - strip.first) % kRowsBetweenLooks == 0 && stop.load()) {
            ok = false;
            break;
        }
        PackRow(rows, y - readFrom, form, current.data());
        filtered[0] = 2; // Up
        for (size_t i = 0; i < rowBytes; ++i)
            filtered[i + 1] = uint8_t(current[i] - above[i]);
        std::swap(above, current);
        strip.adler = adler32(strip.adler, filtered.data(), uInt(filtered.size()));
        strip.rawBytes += uLong(filtered.size());
        z.next_in = filtered.data();
        z.avail_in = uInt(filtered.size());
        const int flush = y + 1 < strip.last ? Z_NO_FLUSH : (last ? Z_FINISH : Z_SYNC_FLUSH);
        const int result = deflate(&z, flush);
        // The buffer holds the bound of the whole strip: it never runs out.
        ok = z.avail_in == 0 && (result == Z_OK || result == Z_STREAM_END);
    }
    strip.deflated.resize(strip.deflated.size() - z.avail_out);
    deflateEnd(&z);
    return ok;
}

// The zlib stream's pieces as IDAT chunks, one a strip: the stream's header goes before the
// first strip, its checksum after the last.
QByteArray AssemblePng(const QImage& image, const PngForm& form, const std::vector<Strip>& strips)
{
    uLong adler = strips.front().adler;
    for (size_t s = 1; s < strips.size(); ++s)
        adler = adler32_combine(adler, strips[s].adler, z_off_t(strips[s].rawBytes));
    const uint8_t zlibHeader[2] = {0x78, 0x01}; // deflate, 32 KiB window, fastest
    uint8_t zlibTrailer[4];
    PutBe32(zlibTrailer, uint32_t(adler));

    qsizetype size = 8 + 25 + 12;
    for (const Strip& s : strips)
        size += 12 + qsizetype(s.deflated.size());
    size += 2 + 4;
    QByteArray png(size, Qt::Uninitialized);
    auto* out = reinterpret_cast<uint8_t*>(png.data());
    const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::memcpy(out, signature, 8);
    out += 8;
    const auto chunk = [&](const char* type,
                           std::initializer_list<std::pair<const uint8_t*, size_t>> pieces) {
        size_t length = 0;
        for (const auto& p : pieces)
            length += p.second;
        PutBe32(out, uint32_t(length));
        std::memcpy(out + 4, type, 4);
        uLong crc = crc32(0L, out + 4, 4);
        out += 8;
        for (const auto& [bytes, n] : pieces) {
            std::memcpy(out, bytes, n);
            crc = crc32(crc, bytes, uInt(n));
            out += n;
        }
        PutBe32(out, uint32_t(crc));
        out += 4;
    };
    uint8_t header[13];
    PutBe32(header, uint32_t(image.width()));
    PutBe32(header + 4, uint32_t(image.height()));
    header[8] = form.bitDepth;
    header[9] = form.colourType;
    header[10] = 0; // deflate
    header[11] = 0; // adaptive filtering
    header[12] = 0; // no interlace
    chunk("IHDR", {{header, 13}});
    for (size_t s = 0; s < strips.size(); ++s) {
        const bool first = s == 0, last = s + 1 == strips.size();
        chunk("IDAT", {{zlibHeader, first ? 2 : 0},
                       {strips[s].deflated.data(), strips[s].deflated.size()},
                       {zlibTrailer, last ? 4 : 0}});
    }
    chunk("IEND", {});
    return png;
}

} // namespace

std::optional<QByteArray> EncodeReportPng(const QImage& image, const ReportProgress* progress,
                                          int from, int to)
{
    if (image.isNull() || (progress && progress->Cancelled()))
        return std::nullopt;
    const PngForm form = FormOf(image);
    const size_t rowBytes = size_t(image.width()) * size_t(form.bytesPerPixel);
    const int rowsPerStrip =
        int(std::clamp<size_t>(kStripBytes / rowBytes, 1, size_t(image.height())));
    std::vector<Strip> strips;
    for (int y = 0; y < image.height(); y += rowsPerStrip) {
        Strip s;
        s.first = y;
        s.last = std::min(y + rowsPerStrip, image.height());
        strips.push_back(std::move(s));
    }

    std::atomic<bool> stop{false};
    std::atomic<bool> failed{false};
    std::atomic<size_t> next{0};
    std::mutex mutex;
    std::condition_variable changed;
    size_t done = 0;
    // No exception leaves a worker: memory that runs out fails the picture.
    const auto deflateOne = [&](size_t s) {
        try {
            return DeflateStrip(image, form, strips[s], s + 1 == strips.size(), stop);
        } catch (const std::bad_alloc&) {
            return false;
        }
    };
    const auto work = [&] {
        for (;;) {
            const size_t s = next++;
            if (s >= strips.size() || stop.load())
                break;
            if (!deflateOne(s)) {
                failed = true;
                stop = true;
            }
            {
                const std::lock_guard lock(mutex);
                ++done;
            }
            changed.notify_one();
        }
    };
    const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u,
                                        std::min<unsigned>(kMostWorkers, unsigned(strips.size())));
    const auto report = [&](size_t reached) {
        if (!progress)
            return;
        if (progress->Cancelled())
            stop = true;
        else
            progress->Reached(from +
                              int(int64_t(to - from) * int64_t(reached) / int64_t(strips.size())));
    };
    {
        std::vector<std::jthread> threads;
        for (unsigned i = 0; i < workers; ++i) {
            try {
                threads.emplace_back(work);
            } catch (const std::system_error&) {
                break; // the strips are shared among those there are
            }
        }
        if (threads.empty()) {
            // No thread to be had: the strips one after the other, here.
            for (size_t s = 0; s < strips.size() && !stop.load(); ++s) {
                report(s);
                if (!stop.load() && !deflateOne(s))
                    failed = true;
            }
        }
        // The report's progress is asked on this thread only, as it expects.
        std::unique_lock lock(mutex);
        while (!threads.empty() && done < strips.size() && !stop.load()) {
            changed.wait_for(lock, kLookInterval);
            const size_t reached = done;
            lock.unlock();
            report(reached);
            lock.lock();
        }
    } // the workers end their strip (or a few rows of it) and are joined here
    if (stop.load() || failed.load() || (progress && progress->Cancelled()))
        return std::nullopt;
    return AssemblePng(image, form, strips);
}
