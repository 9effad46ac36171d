/*
 * Holds a zip package in memory as an ordered list of part names and bytes: reading fills the
 * list, callers look up, replace, add or drop parts, and writing packs the list into a new
 * archive. Reading and writing return false with a reason in *error, which must not be null. With
 * a progress object, reading covers the percentages below its end mark and writing those from its
 * start mark up to 100. The two free functions at the end turn relationship targets and part names
 * into names usable for lookup.
 */
#include "browser/reports/OoxmlPackage.h"

#include "platform/i18n/NumberText.h"
#include "platform/win/FileByName.h"
#include "platform/win/FileNameText.h"

#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Compared with the raw entry count, so folder entries count towards it too.
constexpr zip_int64_t kMaxParts = 100000;
// Parts are read in pieces, so that a stop is seen within one.
constexpr zip_uint64_t kReadPieceBytes = 1u << 20;

// Decides which size limit Read applies to a part; the match is case-sensitive.
bool IsXmlPart(const std::string& name)
{
    const auto endsWith = [&](const char* suffix) {
        const size_t n = std::strlen(suffix);
        return name.size() >= n && name.compare(name.size() - n, n, suffix) == 0;
    };
    return endsWith(".xml") || endsWith(".rels") || endsWith(".vml");
}

// Pictures whose data is compressed already: deflating them again would take as long as
// writing the rest of the package many times over and gain nothing.
bool IsCompressedMedia(const std::string& name)
{
    std::string lower = name;
    // The lambda takes unsigned char because tolower is undefined for negative char values, which
    // UTF-8 names can contain.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    for (const char* suffix : {".png", ".jpg", ".jpeg", ".gif"}) {
        const size_t n = std::strlen(suffix);
        if (lower.size() >= n && lower.compare(lower.size() - n, n, suffix) == 0)
            return true;
    }
    return false;
}

// The share of the progress that writing takes.
struct ReportProgressSpan {
    const ReportProgress* progress;
    // Percent at which writing starts; the archive's own 0..1 progress is spread over the rest.
    // From 60, half done reports 60 + 0.5 * 40 = 80.
    int from;
};

QString MegabytesText(zip_uint64_t bytes)
{
    return FormatDecimal(double(bytes) / double(1 << 20), 1);
}

// Discarding closes the archive without writing anything, so an early return in Write leaves no
// half-made file.
struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// For a failed zip_open, where only a code exists and no archive to ask. The text belongs to the
// error object, so it is copied before zip_error_fini.
QString ZipErrorText(int code)
{
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&e));
    zip_error_fini(&e);
    return text;
}

} // namespace

// Parts keep the archive's order. After a failure the list may hold the parts read so far, so use
// it only when this returned true.
bool OoxmlPackage::Read(const QString& path, QString* error, const ReportProgress* progress,
                        int to)
{
    m_parts.clear();
    int code = 0;
    std::unique_ptr<zip_t, ZipCloser> z(
        zip_open(EncodeFileNameQt(path).constData(), ZIP_RDONLY, &code));
    if (!z) {
        *error = ZipErrorText(code);
        return false;
    }
    const zip_int64_t count = zip_get_num_entries(z.get(), 0);
    if (count < 0 || count > kMaxParts) {
        *error = QStringLiteral("too many parts");
        return false;
    }
    zip_uint64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        // libzip marks in st.valid which fields it filled; size and name are used below only if
        // both are marked.
        if (zip_stat_index(z.get(), zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
            !(st.valid & ZIP_STAT_NAME)) {
            *error = QString::fromUtf8(zip_strerror(z.get()));
            return false;
        }
        const std::string name = st.name;
        if (!name.empty() && name.back() == '/')
            continue; // a folder entry carries no part
        const zip_uint64_t most = zip_uint64_t(IsXmlPart(name) ? kMaxTemplateXmlPartBytes
                                                               : kMaxTemplateOtherPartBytes);
        // Checked before the buffer is allocated, so an oversized claim costs no memory.
        if (st.size > most) {
            *error = QStringLiteral("the part %1 unpacks to %2 MB, more than a template needs "
                                    "(at most %3 MB)")
                         .arg(QString::fromStdString(name), MegabytesText(st.size),
                              MegabytesText(most));
            return false;
        }
        if (total + st.size > zip_uint64_t(kMaxTemplatePackageBytes)) {
            *error = QStringLiteral("the parts unpack to more than a template needs (at most "
                                    "%1 MB)")
                         .arg(MegabytesText(zip_uint64_t(kMaxTemplatePackageBytes)));
            return false;
        }
        total += st.size;
        if (progress && progress->Cancelled()) {
            *error = QStringLiteral("cancelled");
            return false;
        }
        // With to = 30 and 4 entries this reports 0, 7, 15 and 22; the mark itself is not reached
        // here.
        if (progress)
            progress->Reached(int(qint64(to) * i / count));
        QByteArray bytes(qsizetype(st.size), Qt::Uninitialized);
        std::unique_ptr<zip_file_t, ZipFileCloser> f(zip_fopen_index(z.get(), zip_uint64_t(i), 0));
        if (!f) {
            *error = QString::fromUtf8(zip_strerror(z.get()));
            return false;
        }
        // The stored size is a claim: read exactly that much and demand the end right after it.
        zip_int64_t got = 0;
        // An empty part skips this loop and goes straight to the check for the end. A part of 2.5
        // MB takes at least three reads.
        while (got < zip_int64_t(st.size)) {
            const zip_int64_t n = zip_fread(
                f.get(), bytes.data() + got, std::min(kReadPieceBytes, st.size - zip_uint64_t(got)));
            // Zero is an early end and a negative value an error; both leave got short, which is
            // reported below.
            if (n <= 0)
                break;
            got += n;
            if (progress && progress->Cancelled()) {
                *error = QStringLiteral("cancelled");
                return false;
            }
        }
        char extra = 0;
        // The extra read must return 0: 1 means more data than stated, -1 an error found at the
        // end, such as a wrong checksum.
        if (got != zip_int64_t(st.size) || zip_fread(f.get(), &extra, 1) != 0) {
            *error = QStringLiteral("damaged part: %1").arg(QString::fromStdString(name));
            return false;
        }
        m_parts.emplace_back(name, std::move(bytes));
    }
    return true;
}

// The archive is built beside the target and renamed over it at the end, so a failed or cancelled
// write leaves an existing file at path untouched.
bool OoxmlPackage::Write(const QString& path, QString* error, const ReportProgress* progress,
                         int from) const
{
    const QString temporary = path + QStringLiteral(".part");
    // ZIP_EXCL makes zip_open fail if the file exists, so a leftover from an interrupted run has
    // to go first.
    RemoveFileByName(temporary);
    // The callbacks keep this address until the archive is closed, so it must live at least as
    // long as z.
    ReportProgressSpan span{progress, from};
    int code = 0;
    std::unique_ptr<zip_t, ZipCloser> z(
        zip_open(EncodeFileNameQt(temporary).constData(), ZIP_CREATE | ZIP_EXCL, &code));
    if (!z) {
        *error = ZipErrorText(code);
        return false;
    }
    for (const auto& [name, bytes] : m_parts) {
        // The archive reads the buffers when it is closed; the parts outlive that.
        zip_source_t* source =
            zip_source_buffer(z.get(), bytes.constData(), zip_uint64_t(bytes.size()), 0);
        if (!source) {
            *error = QString::fromUtf8(zip_strerror(z.get()));
            return false;
        }
        // On success the archive owns the source; on failure it is still ours to free. Without
        // ZIP_FL_OVERWRITE a repeated name is refused, so duplicates in m_parts fail the write.
        const zip_int64_t index = zip_file_add(z.get(), name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            *error = QString::fromUtf8(zip_strerror(z.get()));
            return false;
        }
        if (IsCompressedMedia(name) &&
            zip_set_file_compression(z.get(), zip_uint64_t(index), ZIP_CM_STORE, 0) != 0) {
            *error = QString::fromUtf8(zip_strerror(z.get()));
            return false;
        }
    }
    // Both callbacks use the progress pointer unchecked, so they are registered only when there is
    // one.
    if (progress) {
        // The archive packs its parts when it is closed: that is where a stop is seen.
        zip_register_progress_callback_with_state(
            z.get(), 0.01,
            [](zip_t*, double done, void* state) {
                const auto* p = static_cast<const ReportProgressSpan*>(state);
                p->progress->Reached(p->from + int(done * (100 - p->from)));
            },
            nullptr, &span);
        zip_register_cancel_callback_with_state(
            z.get(),
            [](zip_t*, void* state) {
                return static_cast<const ReportProgressSpan*>(state)->progress->Cancelled() ? 1
                                                                                            : 0;
            },
            nullptr, &span);
    }
    // zip_close frees the archive on success, so the smart pointer must let go first. On failure
    // the archive stays valid, and each branch discards it after reading its error.
    zip_t* raw = z.release();
    if (zip_close(raw) != 0) {
        // A stop also makes zip_close fail, so it is asked about first and gives the same text as
        // in Read.
        if (progress && progress->Cancelled()) {
            *error = QStringLiteral("cancelled");
            zip_discard(raw);
            RemoveFileByName(temporary);
            return false;
        }
        // The system's reason ("No space left on device") rather than the archive's step.
        zip_error_t* why = zip_get_error(raw);
        *error = zip_error_system_type(why) == ZIP_ET_SYS
                     ? QString::fromLocal8Bit(strerror(zip_error_code_system(why)))
                     : QString::fromUtf8(zip_strerror(raw));
        zip_discard(raw);
        RemoveFileByName(temporary);
        return false;
    }
    // On POSIX, rename replaces an existing target in one step.
    if (::rename(EncodeFileNameQt(temporary).constData(), EncodeFileNameQt(path).constData()) !=
        0) {
        *error = QString::fromLocal8Bit(strerror(errno));
        // Comes after errno is read, since removing the file may change it.
        RemoveFileByName(temporary);
        return false;
    }
    return true;
}

bool OoxmlPackage::Has(const std::string& name) const
{
    for (const auto& part : m_parts)
        if (part.first == name)
            return true;
    return false;
}

// Returns an empty array for a missing part as well as for an empty one; Has tells them apart.
// Changes to the result reach the package only through SetPart.
QByteArray OoxmlPackage::Part(const std::string& name) const
{
    for (const auto& part : m_parts)
        if (part.first == name)
            return part.second;
    return {};
}

// A replaced part keeps its place in the archive order; a new one goes last.
void OoxmlPackage::SetPart(const std::string& name, QByteArray bytes)
{
    for (auto& part : m_parts)
        if (part.first == name) {
            part.second = std::move(bytes);
            return;
        }
    m_parts.emplace_back(name, std::move(bytes));
}

// Relationships and other parts that mention the name are left as they are.
void OoxmlPackage::RemovePart(const std::string& name)
{
    std::erase_if(m_parts, [&](const auto& part) { return part.first == name; });
}

// Takes the lowest free number: with image1.png and image3.png present, the answer is image2.png.
// Nothing is reserved, so add the part before asking again.
std::string OoxmlPackage::FreeName(const std::string& prefix, const std::string& suffix) const
{
    for (int n = 1;; ++n) {
        std::string name = prefix + std::to_string(n) + suffix;
        if (!Has(name))
            return name;
    }
}

// For "xl/worksheets/sheet1.xml" and "../drawings/drawing1.xml" the ".." drops "worksheets",
// giving "xl/drawings/drawing1.xml". An empty result means that the target names no part or climbs
// above the package root.
std::string ResolvePartTarget(const std::string& sourcePart, const std::string& target)
{
    if (target.empty())
        return {};
    std::vector<std::string> segments;
    std::string base;
    // A leading slash counts from the package root, so the source's folder is left out.
    if (target.front() != '/') {
        const size_t slash = sourcePart.rfind('/');
        base = slash == std::string::npos ? std::string() : sourcePart.substr(0, slash + 1);
    }
    const std::string joined = base + target;
    size_t at = 0;
    while (at <= joined.size()) {
        size_t next = joined.find('/', at);
        if (next == std::string::npos)
            next = joined.size();
        const std::string segment = joined.substr(at, next - at);
        if (segment == "..") {
            if (segments.empty())
                return {};
            segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        at = next + 1;
    }
    std::string result;
    for (const std::string& s : segments)
        result += (result.empty() ? "" : "/") + s;
    return result;
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels"; an empty name gives "_rels/.rels", the
// relationships of the package itself.
std::string RelationshipsPartOf(const std::string& part)
{
    const size_t slash = part.rfind('/');
    if (slash == std::string::npos)
        return "_rels/" + part + ".rels";
    return part.substr(0, slash + 1) + "_rels/" + part.substr(slash + 1) + ".rels";
}
