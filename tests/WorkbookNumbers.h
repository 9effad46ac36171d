// Tests: every number of a workbook package read as a spreadsheet program reads it. Each XML part
// must parse; every value of a numeric cell (<v> of a cell without a text type) and every
// attribute a reader takes as a number (margins, column widths, row heights, font sizes ...)
// must be a whole C-notation number, nothing left over; and no value anywhere may be a number
// written with a decimal comma ("0,7", "14,7109375"), which a reader refuses or misreads.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QXmlStreamReader>

#include <zip.h>

#include <clocale>
#include <cstdlib>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <locale.h>

struct WorkbookNumberCheck {
    std::vector<std::string> faults; // "part: what was found"
    int numbers = 0;                 // numbers read, each one whole
    int cells = 0;                   // of them, the values of numeric cells
};

namespace workbook_numbers {

// strtod in the "C" locale, whatever the process's is: the whole text or nothing.
inline bool IsCNumber(const std::string& text)
{
    static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", locale_t(0));
    if (text.empty() || text.front() == ' ' || text.back() == ' ')
        return false;
    char* end = nullptr;
    strtod_l(text.c_str(), &end, c);
    return end == text.c_str() + text.size();
}

inline bool IsCommaNumber(const std::string& text)
{
    static const std::regex comma(R"(^[-+]?[0-9]*,[0-9]+([eE][-+]?[0-9]+)?$)");
    return std::regex_match(text, comma);
}

inline QByteArray Entry(zip_t* z, zip_uint64_t index)
{
    zip_stat_t st;
    if (zip_stat_index(z, index, 0, &st) != 0)
        return {};
    QByteArray bytes(qsizetype(st.size), '\0');
    zip_file_t* f = zip_fopen_index(z, index, 0);
    if (!f)
        return {};
    const zip_int64_t got = zip_fread(f, bytes.data(), st.size);
    zip_fclose(f);
    return got == zip_int64_t(st.size) ? bytes : QByteArray();
}

inline void CheckPart(const std::string& part, const QByteArray& xml, WorkbookNumberCheck& out)
{
    // Attributes a spreadsheet reader converts to numbers.
    static const std::set<QString> numeric = {QStringLiteral("left"),
                                              QStringLiteral("right"),
                                              QStringLiteral("top"),
                                              QStringLiteral("bottom"),
                                              QStringLiteral("header"),
                                              QStringLiteral("footer"),
                                              QStringLiteral("width"),
                                              QStringLiteral("ht"),
                                              QStringLiteral("defaultRowHeight"),
                                              QStringLiteral("defaultColWidth"),
                                              QStringLiteral("baseColWidth"),
                                              QStringLiteral("min"),
                                              QStringLiteral("max"),
                                              QStringLiteral("outlineLevel")};
    QXmlStreamReader r(xml);
    bool inNumericCell = false;
    bool inValue = false;
    std::string cellValue;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            const QStringView name = r.name();
            for (const QXmlStreamAttribute& a : r.attributes()) {
                const std::string value = a.value().toString().toStdString();
                const bool sizeValue = name == u"sz" && a.name() == u"val";
                if (IsCommaNumber(value))
                    out.faults.push_back(part + ": " + name.toString().toStdString() + " " +
                                         a.name().toString().toStdString() + "=\"" + value + "\"");
                else if (numeric.count(a.name().toString()) || sizeValue) {
                    ++out.numbers;
                    if (!IsCNumber(value))
                        out.faults.push_back(part + ": " + name.toString().toStdString() + " " +
                                             a.name().toString().toStdString() + "=\"" + value +
                                             "\" is no number");
                }
            }
            if (name == u"c") {
                const QStringView type = r.attributes().value(QStringLiteral("t"));
                inNumericCell = type.isEmpty() || type == u"n";
            } else if (name == u"v" && inNumericCell) {
                inValue = true;
                cellValue.clear();
            }
        } else if (r.isCharacters() && inValue) {
            cellValue += r.text().toString().toStdString();
        } else if (r.isEndElement()) {
            if (r.name() == u"v" && inValue) {
                inValue = false;
                ++out.numbers;
                ++out.cells;
                if (!IsCNumber(cellValue))
                    out.faults.push_back(part + ": cell value \"" + cellValue + "\"");
            } else if (r.name() == u"c") {
                inNumericCell = false;
            }
        }
    }
    if (r.hasError())
        out.faults.push_back(part + ": " + r.errorString().toStdString());
}

} // namespace workbook_numbers

// Every XML part of the package at path, checked as above.
inline WorkbookNumberCheck CheckWorkbookNumbers(const QString& path)
{
    WorkbookNumberCheck out;
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!z) {
        out.faults.push_back("no package");
        return out;
    }
    const zip_int64_t n = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        const char* name = zip_get_name(z, zip_uint64_t(i), 0);
        const std::string part = name ? name : "";
        const auto endsWith = [&part](const std::string& end) {
            return part.size() >= end.size() &&
                   part.compare(part.size() - end.size(), end.size(), end) == 0;
        };
        if (!endsWith(".xml") && !endsWith(".rels"))
            continue;
        workbook_numbers::CheckPart(part, workbook_numbers::Entry(z, zip_uint64_t(i)), out);
    }
    zip_close(z);
    return out;
}
