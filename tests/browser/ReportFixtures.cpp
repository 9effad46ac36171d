/*
 * Writes zip archives from a map of part names to contents with libzip, and looks into finished
 * ones for a part's bytes, the part sizes or whether a part is stored uncompressed. Each function
 * opens the archive by path and lets go of it before returning, so no state is shared between
 * calls. Failure shows only as false or an empty result.
 */
#include "ReportFixtures.h"

#include <QFile>

#include <zip.h>

#include <utility>
#include <vector>

bool WriteZipFixture(const QString& path, const std::map<std::string, std::string>& parts)
{
    // ZIP_EXCL makes zip_open fail on an existing file, so an earlier one has to go first.
    QFile::remove(path);
    int code = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_EXCL, &code);
    if (!z)
        return false;
    // "[Content_Types].xml" first, as Office writes it.
    std::vector<std::pair<std::string, std::string>> ordered;
    for (const auto& [name, text] : parts)
        if (name == "[Content_Types].xml")
            ordered.insert(ordered.begin(), {name, text});
        else
            ordered.emplace_back(name, text);
    for (const auto& [name, text] : ordered) {
        // The final 0 leaves the buffer with the caller, and libzip reads it only in zip_close, so
        // the strings in ordered must live until then.
        zip_source_t* s = zip_source_buffer(z, text.data(), text.size(), 0);
        if (!s || zip_file_add(z, name.c_str(), s, ZIP_FL_ENC_UTF_8) < 0) {
            zip_discard(z);
            return false;
        }
    }
    return zip_close(z) == 0;
}

QByteArray ReadZipPart(const QString& path, const std::string& name)
{
    int code = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!z)
        return {};
    QByteArray bytes;
    zip_stat_t st;
    if (zip_stat(z, name.c_str(), 0, &st) == 0) {
        if (zip_file_t* f = zip_fopen(z, name.c_str(), 0)) {
            bytes.resize(qsizetype(st.size));
            // A short or failed read gives an empty result, not a partly filled one.
            if (zip_fread(f, bytes.data(), st.size) != zip_int64_t(st.size))
                bytes.clear();
            zip_fclose(f);
        }
    }
    zip_discard(z);
    return bytes;
}

std::map<std::string, size_t> ZipPartSizes(const QString& path)
{
    std::map<std::string, size_t> sizes;
    int code = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!z)
        return sizes;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        if (zip_stat_index(z, zip_uint64_t(i), 0, &st) == 0)
            sizes[st.name] = size_t(st.size);
    }
    zip_discard(z);
    return sizes;
}

bool ZipPartStored(const QString& path, const std::string& name)
{
    int code = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!z)
        return false;
    zip_stat_t st;
    // The method field counts only when its bit in valid is set.
    const bool stored = zip_stat(z, name.c_str(), 0, &st) == 0 &&
                        (st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method == ZIP_CM_STORE;
    zip_discard(z);
    return stored;
}
