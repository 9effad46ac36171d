#include "browser/reports/OoxmlPackage.h"

#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Parts are XML or pictures: far below these, while a crafted archive may claim anything.
constexpr zip_uint64_t kMaxPartBytes = 256ull << 20;
constexpr zip_uint64_t kMaxPackageBytes = 1024ull << 20;
constexpr zip_int64_t kMaxParts = 100000;

struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

QString ZipErrorText(int code)
{
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&e));
    zip_error_fini(&e);
    return text;
}

} // namespace

bool OoxmlPackage::Read(const QString& path, QString* error)
{
    m_parts.clear();
    int code = 0;
    std::unique_ptr<zip_t, ZipCloser> z(
        zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code));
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
        if (zip_stat_index(z.get(), zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
            !(st.valid & ZIP_STAT_NAME)) {
            *error = QString::fromUtf8(zip_strerror(z.get()));
            return false;
        }
        const std::string name = st.name;
        if (!name.empty() && name.back() == '/')
            continue; // a folder entry carries no part
        if (st.size > kMaxPartBytes || total + st.size > kMaxPackageBytes) {
            *error = QStringLiteral("part too large: %1").arg(QString::fromStdString(name));
            return false;
        }
        total += st.size;
        QByteArray bytes(qsizetype(st.size), Qt::Uninitialized);
        std::unique_ptr<zip_file_t, ZipFileCloser> f(zip_fopen_index(z.get(), zip_uint64_t(i), 0));
        if (!f) {
            *error = QString::fromUtf8(zip_strerror(z.get()));
            return false;
        }
        // The stored size is a claim: read exactly that much and demand the end right after it.
        zip_int64_t got = 0;
        while (got < zip_int64_t(st.size)) {
            const zip_int64_t n =
                zip_fread(f.get(), bytes.data() + got, st.size - zip_uint64_t(got));
            if (n <= 0)
                break;
            got += n;
        }
        char extra = 0;
        if (got != zip_int64_t(st.size) || zip_fread(f.get(), &extra, 1) != 0) {
            *error = QStringLiteral("damaged part: %1").arg(QString::fromStdString(name));
            return false;
        }
        m_parts.emplace_back(name, std::move(bytes));
    }
    return true;
}

bool OoxmlPackage::Write(const QString& path, QString* error) const
{
    const QString temporary = path + QStringLiteral(".part");
    QFile::remove(temporary);
    int code = 0;
    std::unique_ptr<zip_t, ZipCloser> z(
        zip_open(QFile::encodeName(temporary).constData(), ZIP_CREATE | ZIP_EXCL, &code));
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
        if (zip_file_add(z.get(), name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
            *error = QString::fromUtf8(zip_strerror(z.get()));
            return false;
        }
    }
    zip_t* raw = z.release();
    if (zip_close(raw) != 0) {
        // The system's reason ("No space left on device") rather than the archive's step.
        zip_error_t* why = zip_get_error(raw);
        *error = zip_error_system_type(why) == ZIP_ET_SYS
                     ? QString::fromLocal8Bit(strerror(zip_error_code_system(why)))
                     : QString::fromUtf8(zip_strerror(raw));
        zip_discard(raw);
        QFile::remove(temporary);
        return false;
    }
    if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) !=
        0) {
        *error = QString::fromLocal8Bit(strerror(errno));
        QFile::remove(temporary);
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

QByteArray OoxmlPackage::Part(const std::string& name) const
{
    for (const auto& part : m_parts)
        if (part.first == name)
            return part.second;
    return {};
}

void OoxmlPackage::SetPart(const std::string& name, QByteArray bytes)
{
    for (auto& part : m_parts)
        if (part.first == name) {
            part.second = std::move(bytes);
            return;
        }
    m_parts.emplace_back(name, std::move(bytes));
}

void OoxmlPackage::RemovePart(const std::string& name)
{
    std::erase_if(m_parts, [&](const auto& part) { return part.first == name; });
}

std::string OoxmlPackage::FreeName(const std::string& prefix, const std::string& suffix) const
{
    for (int n = 1;; ++n) {
        std::string name = prefix + std::to_string(n) + suffix;
        if (!Has(name))
            return name;
    }
}

std::string ResolvePartTarget(const std::string& sourcePart, const std::string& target)
{
    if (target.empty())
        return {};
    std::vector<std::string> segments;
    std::string base;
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

std::string RelationshipsPartOf(const std::string& part)
{
    const size_t slash = part.rfind('/');
    if (slash == std::string::npos)
        return "_rels/" + part + ".rels";
    return part.substr(0, slash + 1) + "_rels/" + part.substr(slash + 1) + ".rels";
}
